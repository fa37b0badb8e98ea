// The sensor-parameter commands of talvex-cli against the simulator: refusals before anything is
// sent (exit 2), dry runs without a port, and the exit codes 0 / 1 / 3.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "talvex/sensor_registers.hpp"
#include "talvex/sim/sim_bus.hpp"
#include "talvex/testing/quick_bus.hpp"
#include "talvex/testing/run_program.hpp"

namespace {

using talvex::testing::ProgramRun;
namespace reg = talvex::sensor::reg;

ProgramRun cli(std::vector<std::string> args) {
    return talvex::testing::runProgram(TALVEX_CLI, std::move(args));
}

class DeviceCli : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        bus = talvex::testing::startQuickBus(error);
        ASSERT_TRUE(bus) << error;
    }
    // The command with --port and --id 1 in front of args.
    ProgramRun run(const std::string& command, std::vector<std::string> args) {
        args.insert(args.begin(), {command, "--port", bus->slavePath(), "--id", "1"});
        return cli(std::move(args));
    }
    std::unique_ptr<talvex::sim::SimBus> bus;
};

TEST_F(DeviceCli, RefusalsComeBeforeAnythingIsSent) {
    const struct {
        std::string command;
        std::vector<std::string> args;
        std::string mentions;
    } cases[] = {
        {"coefficients", {"--code", "1010", "1.5", "abc"}, "OilType_Kb"},
        {"coefficients", {"--code", "1010", "1.5", "1e10"}, "9223372036.854775807"},
        {"coefficients", {"--code", "1010", "1.5"}, "takes 2 values"},
        {"coefficients", {"--code", "1012", "1", "2"}, "--code must be one of"},
        {"coefficients", {"--code", "1010", "--code", "1011", "1", "2"}, "given twice"},
        {"set-text", {"--code", "2572", "ABCDEFGHIJKLMNOPQRSTU"}, "at most 20"},
        {"set-text", {"--code", "2576", "M12"}, "2571..2575"},
        {"set-text", {"--code", "2572", "M12", "extra"}, "unexpected word"},
        {"set-text", {"--code", "2572", ""}, "empty"},
        {"set-text", {"--code", "2572", "M12\nD7"}, "line break"},
        {"set-text", {"--code", "2571", "Li\r"}, "line break"},
        {"command", {"0x10000"}, "0..65535"},
        {"command", {"--wait", "-1", "0x0410"}, "--wait"},
        {"item", {"2551", "2571"}, "not a text item code"},
        {"item", {}, ""},
        {"params", {"--bogus"}, "unknown option"},
        {"options", {"stray"}, "unexpected word"},
        // options --set: every word is checked before the first command goes out.
        {"options", {"--set", "display=off", "bogus=on"}, "no option is called \"bogus\""},
        {"options", {"--set", "pressure-chip=PR15"}, "pressure-chip takes PRCY or PR14, not \"PR15\""},
        {"options", {"--set", "display"}, "NAME=VALUE"},
        {"options", {"--set", "=on"}, "NAME=VALUE"},
        {"options", {"--set", "display=on", "display=off"}, "display is set twice"},
        {"options", {"--set", "display=on", "Display=off"}, "no option is called \"Display\""},
        {"options", {"--dry-run"}, "--dry-run goes with --set"},
        {"options", {"--set", "display=off", "--data-dir", "/nonexistent/talvex"}, "no such directory"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = run(c.command, c.args);
        EXPECT_EQ(r.exitCode, 2) << c.command << ": " << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.command << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    EXPECT_TRUE(bus->writeLog(1).empty());
}

TEST(DeviceCliDryRun, ListsTheRegisterWritesWithoutAPort) {
    ProgramRun r = cli({"coefficients",
                        "--id",
                        "1",
                        "--code",
                        "1003",
                        "--dry-run",
                        "20261208",
                        "1.5",
                        "0",
                        "0",
                        "0",
                        "0",
                        "0",
                        "0",
                        "0",
                        "0",
                        "0",
                        "0",
                        "0",
                        "0.4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 25), "83 0x1208\n84 0x2026\n19 0x");
    EXPECT_NE(r.out.find("21 0x5968\n22 0x2F00\n"), std::string::npos);
    EXPECT_NE(r.out.find("249 0x0000\n250 0x0190\ncommit REG=253 VALUE=1003\n"), std::string::npos);

    r = cli({"set-text", "--id", "1", "--code", "2572", "--dry-run", "M12"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "31 0x314D\n32 0x0032\n33 0x0000\n34 0x0000\n35 0x0000\n36 0x0000\n37 0x0000\n38 0x0000\n"
              "39 0x0000\n40 0x0000\ncommit REG=254 VALUE=2572\n");
}

TEST_F(DeviceCli, ExitCodesFollowTheSensorsAnswer) {
    ProgramRun r = run("coefficients", {"--code", "1010", "1.5", "-0.000000001"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "accepted\n");
    r = run("item", {"2604", "2605"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "2604 1.5\n2605 -0.000000001\n");

    r = run("command", {"0x0410"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "acknowledged\n");
    r = run("command", {"0x0777"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "refused: read 0xFFFF\n");

    r = run("set-text", {"--code", "2573", "D2026-1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = run("params", {"--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"serial_number\":\"D2026-1\""), std::string::npos) << r.out;

    bus->pokeRegister(1, reg::kCommit, 0);
    r = run("coefficients", {"--code", "1011", "1", "0"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "refused\n");
    bus->pokeRegister(1, reg::kTextItem, 0);
    r = run("item", {"2551"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("2551"), std::string::npos);
}

TEST_F(DeviceCli, ALostCommitOrAnUnreadItemIsACommunicationFailure) {
    ASSERT_EQ(run("coefficients", {"--code", "1010", "1.5", "2"}).exitCode, 0);
    // The commit write lost while 253 still holds the acknowledgement of the one before.
    talvex::sim::Faults faults;
    faults.lost = {{1, reg::kCommit, 1, false}};
    bus->setFaults(faults);
    ProgramRun r = run("coefficients", {"--code", "1010", "3", "4"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "not confirmed\n");
    EXPECT_NE(r.err.find("OilType_Ka: 1.5"), std::string::npos) << r.err;  // what the sensor still holds
    // 254 acknowledges, the window read is refused: no text, exit 1.
    faults.lost.clear();
    faults.exceptions = {{1, reg::kTextWindow, talvex::sim::kIllegalAddress}};
    bus->setFaults(faults);
    r = run("item", {"2604"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("2604"), std::string::npos);
}

// The commands of register 160 the simulated sensor was sent, in order.
std::vector<std::uint16_t> commandsSent(const talvex::sim::SimBus& bus) {
    std::vector<std::uint16_t> sent;
    for (const auto& w : bus.writeLog(1))
        if (w.address == reg::kCommand) sent.push_back(w.values.at(0));
    return sent;
}

TEST_F(DeviceCli, OptionsSetSavesTheNamedOptionsInThePagesOrder) {
    // A dry run opens no port and sends nothing; the order is the page's, not the line's.
    ProgramRun r = cli({"options", "--id", "1", "--set", "display=off", "pressure-chip=pr14", "--dry-run"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "160 0x0104\tpressure-chip=PR14\n160 0x0302\tdisplay=off\n");
    EXPECT_TRUE(bus->writeLog(1).empty());

    r = run("options", {"--set", "display=off", "pressure-chip=pr14", "outputs=4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "pressure-chip=PR14\tacknowledged\ndisplay=off\tacknowledged\noutputs=4\tacknowledged\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(commandsSent(*bus), (std::vector<std::uint16_t>{0x0104, 0x0302, 0x0403}));

    // Read back by the names --set takes.
    r = run("options", {"--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* held : {"\"pressure-chip\":\"PR14\"", "\"display\":\"off\"", "\"outputs\":\"4\"",
                             "\"pressure\":\"on\"", "\"temperature-control\":\"57911\""})
        EXPECT_NE(r.out.find(held), std::string::npos) << held << " in " << r.out;

    r = run("options", {"--set", "dac-chip=8568", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"id\":1,\"options\":[{\"name\":\"dac-chip\",\"value\":\"8568\",\"register\":160,"
              "\"command\":1025,\"result\":\"acknowledged\"}]}\n");
}

TEST_F(DeviceCli, OptionsSetEndsAtARefusalOrALostReadBack) {
    // Refused twice (the page's one repeat): exit 3, the page's failure on stderr, nothing after it sent.
    bus->model().withSensor(1, [](talvex::sim::Sensor& s) {
        s.ignoreCommandOnce(0x0302);
        s.ignoreCommandOnce(0x0302);
    });
    ProgramRun r = run("options", {"--set", "pressure-chip=PR14", "display=off", "dac-chip=8562"});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(r.out, "pressure-chip=PR14\tacknowledged\ndisplay=off\trefused\ndac-chip=8562\tnot sent\n");
    EXPECT_EQ(r.err, "talvex-cli options: warning: Save failed 302!\n");
    EXPECT_EQ(commandsSent(*bus), (std::vector<std::uint16_t>{0x0104, 0x0302, 0x0302}));

    // A lost reply to the write alone: the read-back decides, and it says acknowledged.
    talvex::sim::Faults faults;
    faults.lost = {{1, reg::kCommand, 1, true}};
    bus->setFaults(faults);
    r = run("options", {"--set", "display=off"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "display=off\tacknowledged\n");

    // Both read-backs lost, each with the link's own repeat of a read (requests 2, 3 and 5, 6): nobody
    // knows whether the sensor took it, a communication failure.
    faults.lost = {{1, reg::kCommand, 2, false},
                   {1, reg::kCommand, 3, false},
                   {1, reg::kCommand, 5, false},
                   {1, reg::kCommand, 6, false}};
    bus->setFaults(faults);
    r = run("options", {"--set", "display=on"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "display=on\tno answer\n");
    EXPECT_NE(r.err.find("Save failed 301!"), std::string::npos) << r.err;
}

TEST_F(DeviceCli, OptionsSetOfHardwareNotFittedIsANoticeAndARefusal) {
    bus->model().withSensor(1, [](talvex::sim::Sensor& s) { s.setNotFitted(true, false); });
    const ProgramRun r = run("options", {"--set", "pressure=on", "moisture=on"});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(r.out, "pressure=on\tnot fitted\nmoisture=on\tacknowledged\n");
    EXPECT_EQ(r.err, "talvex-cli options: warning: Pressure sensor: hardware not fitted!\n");
    EXPECT_EQ(commandsSent(*bus), (std::vector<std::uint16_t>{0x0101, 0x0201}))
        << "no repeat after the notice";
}

TEST_F(DeviceCli, OptionsPrintThePagesLogLines) {
    const ProgramRun r = run("options", {});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Pressure sensor: on");
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
    const ProgramRun j = run("options", {"--json"});
    EXPECT_NE(j.out.find("{\"group\":4,\"bits\":0,"), std::string::npos) << j.out;
}

}  // namespace
