// A gateway's data directory (SensorDB.db written as the poller writes it) and a real central
// PostgreSQL server, for the forwarder's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "talvex/acquisition/measurement_db.hpp"
#include "talvex/fleet/forwarder.hpp"
#include "talvex/fleet/pg_connection.hpp"
#include "talvex/testing/pg_server.hpp"
#include "talvex/testing/raw_db.hpp"
#include "talvex/testing/temp_dir.hpp"

namespace talvex::fleet {

class FleetFixture : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.running()) << server.error(); }

    std::string dbPath() const { return acquisition::databasePath(dir.path()); }

    // Rows first..last of sensor (id), one per minute from 2026-12-01 00:00 (local), H2DG = row number.
    void addRows(int first, int last, int sensor = 1) {
        testing::RawDb db(dbPath());
        db.exec(acquisition::kCreateTableSql);
        db.exec("begin");
        const std::uint32_t start = *acquisition::civilSeconds("2026-12-01 00:00:00");
        for (int i = first; i <= last; ++i) {
            const std::string ts =
                acquisition::formatCivilSeconds(start + static_cast<std::uint32_t>(i) * 60);
            db.exec("insert into SensorData values('" + std::to_string(sensor) + "', '" + ts + "', '" +
                    std::to_string(i) + "', '5', '40.5', '2', '0.0', '12.5', 'A0')");
        }
        db.exec("commit");
    }

    ForwarderOptions options(std::size_t batch = 1000) const {
        ForwarderOptions o;
        o.dataDir = dir.path();
        o.conninfo = server.conninfo();
        o.gateway = "substation-7";
        o.version = "test";
        o.batch = batch;
        return o;
    }

    // A query on the central store as its owner; "<error: ...>" when it fails.
    std::string central(const std::string& sql) {
        if (!pg.isOpen() && !pg.connect(server.conninfo())) return "<error: " + pg.error() + ">";
        const auto r = pg.exec(sql);
        if (!r) return "<error: " + pg.error() + ">";
        if (r->rows.empty() || r->rows[0].empty()) return "<none>";
        return r->rows[0][0].value_or("<null>");
    }
    long long centralCount() {
        const std::string n = central("select count(*) from talvex.measurement");
        return n.find('<') == 0 ? -1 : std::stoll(n);
    }

    testing::PgServer server;
    testing::TempDir dir;
    PgConnection pg;
};

}  // namespace talvex::fleet
