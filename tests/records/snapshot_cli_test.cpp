// talvex-cli snapshot, diff and restore as a script runs them against the simulated sensor: one
// coefficient changed behind the snapshot's back is the one field diff names, the one block restore
// plans and the one block it writes (the exact requests, in the simulator's write log), with its
// journal entry; files that are refused name their field and send nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "talvex/sensor_registers.hpp"
#include "talvex/sim/sim_bus.hpp"
#include "talvex/testing/quick_bus.hpp"
#include "talvex/testing/run_program.hpp"
#include "talvex/testing/temp_dir.hpp"

namespace {

using talvex::testing::ProgramRun;
namespace reg = talvex::sensor::reg;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class SnapshotCli : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        bus = talvex::testing::startQuickBus(error);
        ASSERT_TRUE(bus) << error;
    }
    ProgramRun cli(std::vector<std::string> args) {
        return talvex::testing::runProgram(TALVEX_CLI, std::move(args));
    }
    std::vector<std::string> onSensor() { return {"--port", bus->slavePath(), "--id", "1"}; }
    ProgramRun run(const std::string& command, std::vector<std::string> args, bool sensor = true) {
        std::vector<std::string> words{command};
        words.insert(words.end(), args.begin(), args.end());
        if (sensor) {
            const auto s = onSensor();
            words.insert(words.end(), s.begin(), s.end());
        }
        return cli(std::move(words));
    }
    // Writes other than the read requests of text items (254) and option groups (160).
    std::vector<talvex::sim::WriteRecord> changes() const {
        std::vector<talvex::sim::WriteRecord> out;
        for (const auto& w : bus->writeLog(1))
            if (w.address != reg::kTextItem && w.address != reg::kCommand) out.push_back(w);
        return out;
    }

    talvex::testing::TempDir dir;
    std::unique_ptr<talvex::sim::SimBus> bus;
};

TEST_F(SnapshotCli, AChangedCoefficientIsDiffedPlannedAndWrittenBackAlone) {
    const std::string file = dir.file("before.json");
    ProgramRun r = run("snapshot", {"--out", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line, where the file went: " << r.err;
    // Unchanged: equal; a second snapshot is not written over the first without --force.
    r = run("diff", {file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(run("snapshot", {"--out", file}).exitCode, 2);

    // Another program moves the 50 degC fine adjustment.
    r = run("coefficients", {"--code", "1004", "--data-dir", dir.path(), "0.125", "0", "0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    r = run("diff", {file});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "fine-adjustment.adj_50c\t0.0000\t0.125\n");

    ASSERT_TRUE(bus->clearWriteLog(1));
    r = run("restore", {file, "--dry-run", "--data-dir", dir.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> planned{"# fine-adjustment", "19 0x0000", "20 0x0000", "21 0x0000",
                                           "22 0x0000",         "23 0x0000", "24 0x0000", "253 0x03EC"};
    EXPECT_EQ(linesOf(r.out), planned);
    EXPECT_TRUE(changes().empty());

    r = run("restore", {file, "--yes", "--data-dir", dir.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto sent = changes();
    ASSERT_EQ(sent.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(sent[i].function, 6);
        EXPECT_EQ(sent[i].address, reg::kStaging1 + i);
        EXPECT_EQ(sent[i].values, std::vector<std::uint16_t>{0});
    }
    EXPECT_EQ(sent[6].address, reg::kCommit);
    EXPECT_EQ(sent[6].values, std::vector<std::uint16_t>{talvex::sensor::commit::kFineAdjustCoefficients});
    // The pre-read's requests all come before the first write of the block.
    const auto log = bus->writeLog(1);
    EXPECT_EQ(log[log.size() - 7].address, reg::kStaging1);

    // The journal: the change, then the restore's write as its own entry.
    r = cli({"journal", "--data-dir", dir.path(), "--id", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto entries = linesOf(r.out);
    ASSERT_EQ(entries.size(), 2u) << r.out;
    EXPECT_NE(entries[1].find("coefficients commit 1004"), std::string::npos) << entries[1];
    EXPECT_NE(entries[1].find("accepted"), std::string::npos) << entries[1];
    EXPECT_NE(entries[1].find("19=0x0000"), std::string::npos) << entries[1];
    EXPECT_NE(entries[1].find("253=0x03EC"), std::string::npos) << entries[1];
}

TEST_F(SnapshotCli, RefusedFilesNameTheirFieldAndSendNothing) {
    // A whole snapshot to edit, taken once.
    const std::string good = dir.file("good.json");
    ASSERT_EQ(run("snapshot", {"--out", good}).exitCode, 0);
    const std::string text = talvex::testing::readBytes(good);
    ASSERT_TRUE(bus->clearWriteLog(1));

    const struct {
        const char* what;
        std::string from, to;
        const char* names;
    } cases[] = {
        {"another model", "\"model\": \"M-KA\"", "\"model\": \"M-KB\"", "identity.model"},
        {"a newer version", "\"version\": 1", "\"version\": 2", "version 2"},
        {"truncated", "\"blocks\"", "", "line "},
        {"a wrong type", "\"a1\": 0.0", "\"a1\": \"0.0\"", "blocks.equation.a1"},
        {"an unknown field", "\"a1\": 0.0", "\"a1\": 0.0, \"a0\": 0.0", "blocks.equation.a0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string edited = text;
        const auto at = edited.find(c.from);
        ASSERT_NE(at, std::string::npos);
        if (c.to.empty())
            edited.resize(at);  // the file ends where the blocks begin
        else
            edited.replace(at, c.from.size(), c.to);
        const std::string file = dir.file("edited.json");
        talvex::testing::writeBytes(file, edited);
        for (const char* mode : {"--dry-run", "--yes"}) {
            const ProgramRun r = run("restore", {file, mode, "--data-dir", dir.path()});
            EXPECT_EQ(r.exitCode, 2) << r.err;
            EXPECT_NE(r.err.find("talvex-cli restore: "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
        const ProgramRun d = run("diff", {file});
        EXPECT_EQ(d.exitCode, std::string(c.what) == "another model" ? 1 : 2) << d.err;
        EXPECT_TRUE(bus->writeLog(1).empty() || std::string(c.what) == "another model");
        if (std::string(c.what) != "another model") continue;
        EXPECT_TRUE(changes().empty());
        ASSERT_TRUE(bus->clearWriteLog(1));
    }
    EXPECT_TRUE(bus->writeLog(1).empty());

    // Options that cannot work are refused before the port is opened.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } usage[] = {
        {{"restore", good, "--port", bus->slavePath(), "--id", "1", "--blocks", "parameters", "--yes"},
         "parameters"},
        {{"restore", good, "--port", bus->slavePath(), "--id", "1", "--blocks", "nonsense", "--yes"},
         "nonsense"},
        {{"restore", good, "--id", "1", "--dry-run"}, "--port"},
        {{"diff", good}, "--port"},
        {{"diff", good, good, "--id", "1"}, "--id"},
        {{"snapshot", "--port", bus->slavePath(), "--id", "1"}, "--out"},
    };
    for (const auto& u : usage) {
        const ProgramRun r = cli(u.args);
        EXPECT_EQ(r.exitCode, 2) << u.args[0] << " " << r.err;
        EXPECT_NE(r.err.find(u.says), std::string::npos) << r.err;
    }
    EXPECT_TRUE(bus->writeLog(1).empty());
    // Two files: their differences, with no sensor at all.
    const std::string other = dir.file("other.json");
    std::string edited = text;
    edited.replace(edited.find("\"p1\": 100.000"), 13, "\"p1\": 100.5");
    talvex::testing::writeBytes(other, edited);
    const ProgramRun two = cli({"diff", good, other});
    EXPECT_EQ(two.exitCode, 1) << two.err;
    EXPECT_EQ(two.out, "equation.p1\t100.000\t100.5\n");
    const ProgramRun json = cli({"diff", good, other, "--json"});
    EXPECT_EQ(json.exitCode, 1) << json.err;
    EXPECT_EQ(json.out, "{\"equal\":false,\"a\":\"" + good + "\",\"b\":\"" + other +
                            "\",\"differences\":[{\"field\":\"equation.p1\",\"a\":100.000,\"b\":100.5}]}\n");
    EXPECT_EQ(cli({"diff", good, good}).exitCode, 0);
}

}  // namespace
