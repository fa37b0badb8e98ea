// The forwarder against a real PostgreSQL server: every record exactly once whatever fails when.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "fleet_fixture.hpp"
#include "talvex/acquisition/alarm_db.hpp"
#include "talvex/fleet/forwarder.hpp"

namespace talvex::fleet {
namespace {

using Kind = StepResult::Kind;

TEST_F(FleetFixture, AServerStoppedInTheMiddleGetsEveryRowOnceWhenItIsBack) {
    addRows(0, 9999);
    Forwarder f(options(1000));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(f.step().kind, Kind::Shipped) << f.step().error;
    server.stop();
    const StepResult away = f.step();
    EXPECT_EQ(away.kind, Kind::Failed);
    EXPECT_FALSE(away.fatal) << away.error;  // waiting heals it
    ASSERT_TRUE(server.start()) << server.error();
    const StepResult rest = f.drain();
    ASSERT_NE(rest.kind, Kind::Failed) << rest.error;
    EXPECT_EQ(centralCount(), 10000);
    EXPECT_EQ(central("select count(distinct (sensor_id, ts)) from talvex.measurement"), "10000");
    EXPECT_EQ(central("select sum(h2dg)::bigint from talvex.measurement"),
              std::to_string(9999LL * 10000 / 2));
    // recorded_local keeps the stored text; the other values arrive as numbers.
    EXPECT_EQ(central("select recorded_local || ' ' || temp || ' ' || run_status from talvex.measurement "
                      "where h2dg = 61"),
              "2026-12-01 01:01:00 40.5 160");
    // Nothing but the forwarder's own table was written into the file.
    testing::RawDb local(dbPath());
    EXPECT_EQ(local.number("select count(*) from SensorData"), 10000);
    EXPECT_EQ(local.scalar("select group_concat(name) from sqlite_master where type = 'table'"),
              "SensorData,ForwardState");
}

TEST_F(FleetFixture, AConnectionCutDuringCopyLosesAndDoublesNothing) {
    addRows(0, 199999);
    std::atomic<bool> done{false};
    std::atomic<int> cut{0};
    // Another session ends the forwarder's backend while it copies.
    std::thread killer([&] {
        PgConnection admin;
        if (!admin.connect(server.conninfo())) return;
        while (!done && cut == 0) {
            const auto r = admin.exec(
                "select count(pg_terminate_backend(pid)) from pg_stat_activity "
                "where application_name = 'talvex-forward' and query ilike 'copy%' and state = 'active'");
            if (r && !r->rows.empty() && r->rows[0][0] != std::optional<std::string>("0")) ++cut;
        }
    });
    Forwarder f(options(100000));
    const StepResult first = f.step();
    const StepResult second = f.step();
    done = true;
    killer.join();
    ASSERT_EQ(cut.load(), 1) << "the copy was never seen running";
    EXPECT_TRUE(first.kind == Kind::Failed || second.kind == Kind::Failed);
    const StepResult rest = f.drain();
    ASSERT_NE(rest.kind, Kind::Failed) << rest.error;
    EXPECT_EQ(centralCount(), 200000);
}

TEST_F(FleetFixture, AForwarderKilledBetweenCommitAndWatermarkSendsTheBatchAgainAndItIsTakenOnce) {
    addRows(0, 2499);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Forwarder f(options(1000));
        f.setAfterCommit([] { ::raise(SIGKILL); });
        f.step();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(centralCount(), 1000);  // committed...
    {
        testing::RawDb local(dbPath());  // ...but the watermark never moved
        EXPECT_EQ(local.scalar("select count(*) from ForwardState where LastRowid > 0"), "<error>");
    }
    Forwarder again(options(1000));
    const StepResult r = again.drain();
    ASSERT_NE(r.kind, Kind::Failed) << r.error;
    EXPECT_EQ(r.read, 2500);
    EXPECT_EQ(r.inserted, 1500);
    EXPECT_EQ(centralCount(), 2500);
}

TEST_F(FleetFixture, AReplacedFileOrReusedRowIdsAreShippedAgainWithoutDuplicates) {
    std::vector<std::string> said;
    addRows(0, 99);
    Forwarder f(options());  // one forwarder throughout, as a service runs for months
    f.setLog([&](const std::string& t) { said.push_back(t); });
    ASSERT_EQ(f.drain().inserted, 100);
    // The newest rows deleted (a sensor's data removed) and new rows written: SQLite gives the new
    // rows the freed ids.
    {
        testing::RawDb local(dbPath());
        local.exec("delete from SensorData where rowid > 90");
    }
    addRows(200, 219);
    StepResult r = f.drain();
    ASSERT_NE(r.kind, Kind::Failed) << r.error;
    EXPECT_EQ(r.inserted, 20);
    EXPECT_EQ(centralCount(), 120);
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said.back().find("SensorData"), std::string::npos) << said.back();
    // A new file in its place: its own first rows are shipped; those the store has are not doubled.
    std::filesystem::remove(dbPath());
    addRows(50, 59);
    addRows(300, 304);
    r = f.drain();
    ASSERT_NE(r.kind, Kind::Failed) << r.error;
    EXPECT_EQ(r.read, 15);
    EXPECT_EQ(r.inserted, 5);
    EXPECT_EQ(centralCount(), 125);
    // Still following the new file.
    addRows(400, 401);
    EXPECT_EQ(f.drain().inserted, 2);
    EXPECT_EQ(centralCount(), 127);
}

TEST_F(FleetFixture, ValuesThatAreNoNumbersArriveAsNullAndTheRowStillArrives) {
    addRows(0, 1);
    {
        testing::RawDb local(dbPath());
        local.exec("update SensorData set H2DG = 'abc', RunStatus = 'zz' where rowid = 1");
        local.exec("insert into SensorData values('x', 'never', '1', '1', '1', '1', '1', '1', '0')");
    }
    Forwarder f(options());
    std::vector<std::string> said;
    f.setLog([&](const std::string& t) { said.push_back(t); });
    const StepResult r = f.step();
    ASSERT_EQ(r.kind, Kind::Shipped) << r.error;
    EXPECT_EQ(r.badValues, 2);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(centralCount(), 2);
    EXPECT_EQ(
        central("select coalesce(h2dg::text, 'null') || ' ' || coalesce(run_status::text, 'null') || ' ' || "
                "h2ag from talvex.measurement where recorded_local = '2026-12-01 00:00:00'"),
        "null null 5");
    EXPECT_EQ(said.size(), 2u);
}

TEST_F(FleetFixture, TheCentralSchemaHoldsGatewaySensorsLatestAndMonthPartitions) {
    addRows(0, 10, 3);
    addRows(46000, 46010, 4);  // 2027-01-01 22:40: a second month
    {
        testing::RawDb local(dbPath());
        local.exec(acquisition::kCreateAlarmTableSql);
        local.exec(
            "insert into AlarmEvent values('2026-12-01 00:05:00', 3, 'h2', 'raise', 620, 500, null), "
            "('2026-12-01 00:09:00', 3, 'h2', 'clear', 470, 500, null), "
            "('2026-12-01 00:10:00', 3, 'h2', 'ack', 470, null, 'operator')");
    }
    Forwarder f(options());
    ASSERT_NE(f.drain().kind, Kind::Failed);
    EXPECT_EQ(
        central("select string_agg(relname, ',' order by relname) from pg_class c join pg_inherits i on "
                "i.inhrelid = c.oid where i.inhparent = 'talvex.measurement'::regclass"),
        "measurement_2026_12,measurement_2027_01");
    EXPECT_EQ(
        central("select string_agg(sensor_id || ':' || h2dg, ',' order by sensor_id) from talvex.latest"),
        "3:10,4:46010");
    EXPECT_EQ(central("select name || ' ' || version from talvex.gateway"), "substation-7 test");
    EXPECT_EQ(central("select max(version) from talvex.schema_version"), "1");
    // The alarm events go with the measurements.
    EXPECT_EQ(
        central("select string_agg(state || ' ' || value || ' ' || coalesce(threshold::text, '-') || ' ' || "
                "coalesce(by_operator, '-'), ',' order by ts) from talvex.alarm_event"),
        "raise 620 500 -,clear 470 500 -,ack 470 - operator");
}

}  // namespace
}  // namespace talvex::fleet
