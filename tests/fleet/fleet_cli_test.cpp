// talvex-cli forward, poll --forward and fleet status against a real PostgreSQL server: refusals
// before anything is written, the rights of an insert-only role, a store newer than the program, and
// polling 48 simulated sensors while the server goes away and comes back.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "fleet_fixture.hpp"
#include "talvex/sim/sim_bus.hpp"
#include "talvex/testing/run_program.hpp"

namespace talvex::fleet {
namespace {

using testing::runProgram;

class FleetCli : public FleetFixture {
  protected:
    void SetUp() override {
        FleetFixture::SetUp();
        std::ofstream(dir.file("setting.ini")) << "[Setting]\r\nLanguage=English\r\n";
    }
    testing::ProgramRun forward(const std::string& url, std::vector<std::string> more = {}) {
        std::vector<std::string> args{"forward", "--to", url, "--data-dir", dir.path()};
        if (std::find(more.begin(), more.end(), "--gateway") == more.end())
            more.insert(more.end(), {"--gateway", "gw1"});
        args.insert(args.end(), more.begin(), more.end());
        return runProgram(TALVEX_CLI, args);
    }
    std::string tables() {
        testing::RawDb local(dbPath());
        return local.scalar("select group_concat(name) from sqlite_master where type = 'table'");
    }
};

TEST_F(FleetCli, ConnectionStringsThatCannotBeUsedAreRefusedBeforeAnythingIsWritten) {
    addRows(0, 9);
    struct Case {
        std::string url, said;
    };
    const Case cases[] = {
        {"mysql://db.example/talvex", "unknown URL scheme \"mysql\""},
        {"host=db port", "missing \"=\""},
        {"postgresql://gw:s3cret@db.example/talvex", "a password in the connection string is refused"},
        {"host=db password=s3cret", "a password in the connection string is refused"},
        {"", "the connection string is empty"},
    };
    for (const Case& c : cases) {
        const auto r = forward(c.url, {"--once"});
        EXPECT_EQ(r.exitCode, 2) << c.url;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.url << ": " << r.err;
        EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << "the password was echoed: " << r.err;
    }
    for (const auto& args : std::vector<std::vector<std::string>>{{"--once", "--batch", "0"},
                                                                  {"--once", "--once"},
                                                                  {"--json"},
                                                                  {"stray"},
                                                                  {"--once", "--bogus"}}) {
        const auto r = forward(server.conninfo(), args);
        EXPECT_EQ(r.exitCode, 2) << args.back() << ": " << r.err;
    }
    EXPECT_EQ(tables(), "SensorData");
    EXPECT_EQ(central("select to_regclass('talvex.measurement')"), "<null>");
}

// The rights docs/fleet.md gives a gateway's role, and a role that may not insert.
TEST_F(FleetCli, AnInsertOnlyRoleShipsAndARoleWithoutInsertIsRefusedWithNothingLost) {
    ASSERT_EQ(forward(server.conninfo(), {"--once"}).exitCode, 1);  // no SensorDB.db yet: nothing to ship
    addRows(0, 0);
    ASSERT_EQ(forward(server.conninfo(), {"--once"}).exitCode, 0);  // the owner makes the schema
    central(R"sql(
create role gw_insert login;
grant usage on schema talvex to gw_insert;
grant select on talvex.schema_version to gw_insert;
grant insert on talvex.measurement, talvex.sensor, talvex.alarm_event to gw_insert;
grant execute on function talvex.ensure_partitions(timestamptz, timestamptz),
  talvex.gateway_seen(text, text), talvex.sensor_seen(text, int, text, text) to gw_insert;
create role gw_read login;
grant usage on schema talvex to gw_read;
grant select on talvex.schema_version to gw_read;
grant execute on function talvex.ensure_partitions(timestamptz, timestamptz),
  talvex.gateway_seen(text, text), talvex.sensor_seen(text, int, text, text) to gw_read;)sql");
    addRows(1, 99);

    const auto refused = forward(server.conninfo("gw_read"), {"--once", "--gateway", "gw2"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("permission denied"), std::string::npos) << refused.err;
    EXPECT_EQ(central("select count(*) from talvex.measurement where gateway = 'gw2'"), "0");

    const auto shipped = forward(server.conninfo("gw_insert"), {"--once", "--json", "--gateway", "gw2"});
    EXPECT_EQ(shipped.exitCode, 0) << shipped.err;
    EXPECT_EQ(shipped.out, "{\"read\":100,\"inserted\":100,\"bad_values\":0,\"skipped\":0}\n");
    EXPECT_EQ(central("select count(*) from talvex.measurement where gateway = 'gw2'"), "100");
    // The role cannot change what is there, nor make its own tables in the schema.
    EXPECT_NE(central("set role gw_insert; delete from talvex.measurement").find("permission denied"),
              std::string::npos);
    central("reset role");
}

TEST_F(FleetCli, AStoreOfANewerTalvexIsLeftUntouched) {
    addRows(0, 4);
    ASSERT_EQ(forward(server.conninfo(), {"--once"}).exitCode, 0);
    central("update talvex.schema_version set version = 99");
    addRows(5, 9);
    const auto r = forward(server.uri(), {"--once"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("version 99, newer than this program's 1"), std::string::npos) << r.err;
    EXPECT_EQ(centralCount(), 5);
}

TEST_F(FleetCli, StatusListsEveryGatewaysSensors) {
    addRows(0, 9, 2);
    ASSERT_EQ(forward(server.conninfo(), {"--once"}).exitCode, 0);
    const auto csv = runProgram(TALVEX_CLI, {"fleet", "--from", server.conninfo(), "status"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
              "gateway,sensor,newest_utc,h2_oil,seconds_behind,records_last_hour,gateway_last_seen_utc");
    EXPECT_NE(csv.out.find("\ngw1,2,"), std::string::npos) << csv.out;
    const auto json = runProgram(TALVEX_CLI, {"fleet", "--from", server.conninfo(), "status", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("{\"gateway\":\"gw1\",\"sensor\":2,"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"h2_oil\":9,"), std::string::npos) << json.out;
    EXPECT_EQ(runProgram(TALVEX_CLI, {"fleet", "--from", server.conninfo(), "state"}).exitCode, 2);
}

// trend --from-db reads back what a gateway shipped, decimated by the server: the same CSV, JSON and
// picture as the local file gives, over a spike, a gap, two sensors of different intervals and the
// hour repeated when summer time ends (both passes kept, with their own instants).
TEST_F(FleetCli, TrendFromTheStoreIsTheLocalTrend) {
    {
        testing::RawDb db(dbPath());
        db.exec(acquisition::kCreateTableSql);
        db.exec("begin");
        const std::uint32_t start = *acquisition::civilSeconds("2026-10-24 22:00:00");
        const auto row = [&](int sensor, std::uint32_t local, const std::string& h2) {
            db.exec("insert into SensorData values('" + std::to_string(sensor) + "', '" +
                    acquisition::formatCivilSeconds(start + local) + "', '" + h2 +
                    "', '5', '40.5', '2', '0.0', '12.5', 'A0')");
        };
        // Eight hours of wall clock, nine of real time: 02:00..02:59 comes twice.
        for (std::uint32_t s = 0; s < 9 * 3600; s += 30) {
            const std::uint32_t local = s < 5 * 3600 ? s : s - 3600;
            if (s >= 6 * 3600 && s < 6 * 3600 + 1800) continue;  // half an hour without records
            row(1, local, s == 4 * 3600 + 1230 ? "950" : std::to_string(100 + (s / 30) % 17) + ".5");
            if (s % 420 == 0) row(2, local, std::to_string(s % 1000));
        }
        db.exec("commit");
    }
    ::setenv("TZ", "Europe/Berlin", 1);
    const auto shipped = forward(server.conninfo(), {"--once"});
    ::unsetenv("TZ");
    ASSERT_EQ(shipped.exitCode, 0) << shipped.err;
    EXPECT_EQ(centralCount(), testing::RawDb(dbPath()).number("select count(*) from SensorData"));

    const auto trend = [&](const std::string& args, bool fromDb) {
        std::vector<std::string> words = testing::words("trend --data-dir " + dir.path() + " " + args);
        if (fromDb) words.insert(words.end(), {"--from-db", server.conninfo(), "--gateway", "gw1"});
        return runProgram(TALVEX_CLI, words);
    };
    for (const std::string args :
         {"--id 1-2 --quantity h2-oil", "--id 1-2 --quantity h2-oil --columns 7",
          "--id 1 --quantity h2-oil --columns 1000", "--id 1-2 --quantity temp --columns 3 --json",
          "--id 1-2 --quantity h2-oil --from 2026-10-25T01:50:00 --to 2026-10-25T03:10:00 --columns 40",
          "--id 2 --quantity h2-oil --from 2026-10-25 --columns 13 --json"}) {
        const auto local = trend(args, false), central = trend(args, true);
        ASSERT_EQ(local.exitCode, 0) << args << "\n" << local.err;
        ASSERT_EQ(central.exitCode, 0) << args << "\n" << central.err;
        EXPECT_EQ(central.out, local.out) << args;
        EXPECT_GT(local.out.size(), 100u) << args;
    }
    // The spike is in its column, read from the store.
    EXPECT_NE(trend("--id 1 --quantity h2-oil --columns 5", true).out.find(",950,"), std::string::npos);
#if TALVEX_CLI_HAS_WIDGETS
    const std::string a = dir.file("local.png"), b = dir.file("central.png");
    ASSERT_EQ(trend("--id 1-2 --quantity h2-oil --png " + a, false).exitCode, 0);
    ASSERT_EQ(trend("--id 1-2 --quantity h2-oil --png " + b, true).exitCode, 0);
    EXPECT_EQ(testing::readBytes(a), testing::readBytes(b)) << "the same picture";
#endif
    // A sensor the gateway never shipped, another gateway, a store that cannot be reached.
    EXPECT_EQ(trend("--id 9 --quantity h2-oil", true).exitCode, 1);
    const auto other =
        runProgram(TALVEX_CLI, {"trend", "--id", "1", "--quantity", "h2-oil", "--from-db", server.conninfo(),
                                "--gateway", "gw2", "--data-dir", dir.path()});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_EQ(other.out, "sensor,start,end,count,min,max,first,last\n");
    const auto refused = trend("--id 1 --quantity h2-oil --gateway gw1", false);
    EXPECT_EQ(refused.exitCode, 2) << refused.err;
    const auto password = runProgram(TALVEX_CLI, {"trend", "--id", "1", "--quantity", "h2-oil", "--from-db",
                                                  "host=/nowhere password=secret", "--data-dir", dir.path()});
    EXPECT_EQ(password.exitCode, 2) << password.err;
    const auto away = runProgram(TALVEX_CLI, {"trend", "--id", "1", "--quantity", "h2-oil", "--from-db",
                                              "host=/nowhere dbname=talvex", "--data-dir", dir.path()});
    EXPECT_EQ(away.exitCode, 1) << away.err;
    EXPECT_NE(away.err.find("talvex-cli trend: "), std::string::npos) << away.err;
}

TEST_F(FleetCli, PollingGoesOnWhileTheStoreIsAwayAndEveryRecordArrivesOnce) {
    sim::BusOptions o;
    o.sensors.clear();
    for (std::uint8_t id = 1; id <= 48; ++id)
        o.sensors.push_back(sim::defaultSensorConfig(id, SensorModel::KA));
    o.flowmeter = false;
    o.pace = false;
    sim::SimBus bus(o);
    std::string error;
    ASSERT_TRUE(bus.start(&error)) << error;
    // The store goes away once the first records are in and comes back a few seconds later.
    std::thread outage([&] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (centralCount() <= 0 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pg.close();
        server.stop();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        server.start();
    });
    const auto run =
        runProgram(TALVEX_CLI, {"poll", "--port", bus.slavePath(), "--data-dir", dir.path(), "--ids", "1-48",
                                "--duration", "10", "--forward", server.conninfo(), "--gateway", "gw1"});
    outage.join();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("the central store cannot be reached"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the central store is reached again"), std::string::npos) << run.err;
    const auto rest = forward(server.conninfo(), {"--once", "--gateway", "gw1"});
    testing::RawDb local(dbPath());
    const long long stored = local.number("select count(*) from SensorData");
    EXPECT_GT(stored, 48 * 3);
    EXPECT_EQ(centralCount(), stored);
    EXPECT_EQ(central("select count(distinct sensor_id) from talvex.measurement"), "48");
}

}  // namespace
}  // namespace talvex::fleet
