// talvex-cli journals every change it makes to a sensor in the data directory's SensorDB.db, with
// the operator it was given and the outcome the sensor gave; `journal` lists the entries.
#include <gtest/gtest.h>

#include <filesystem>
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

class JournalCli : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        bus = talvex::testing::startQuickBus(error);
        ASSERT_TRUE(bus) << error;
    }
    ProgramRun cli(std::vector<std::string> args) {
        return talvex::testing::runProgram(TALVEX_CLI, std::move(args));
    }
    // A sensor command on the bus with this test's data directory.
    ProgramRun onSensor(std::vector<std::string> before, const std::string& command,
                        std::vector<std::string> args) {
        std::vector<std::string> words = std::move(before);
        words.insert(words.end(),
                     {command, "--port", bus->slavePath(), "--id", "1", "--data-dir", dir.path()});
        words.insert(words.end(), args.begin(), args.end());
        return cli(std::move(words));
    }
    std::vector<std::string> journal(std::vector<std::string> args = {"--json"}) {
        args.insert(args.begin(), {"journal", "--data-dir", dir.path()});
        const ProgramRun r = cli(std::move(args));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return linesOf(r.out);
    }

    talvex::testing::TempDir dir;
    std::unique_ptr<talvex::sim::SimBus> bus;
};

TEST_F(JournalCli, ChangesAreJournaledWithOperatorAndOutcomeAndReadsAreNot) {
    ProgramRun r = onSensor({"--operator", "A. Lee"}, "coefficients", {"--code", "1010", "1.5", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Reads and dry runs change nothing.
    EXPECT_EQ(
        cli({"write", "--id", "1", "--addr", "10", "6", "--dry-run", "--data-dir", dir.path()}).exitCode, 0);
    EXPECT_EQ(cli({"params", "--port", bus->slavePath(), "--id", "1"}).exitCode, 0);
    // The commit's echo lost: a communication failure, journaled as one.
    talvex::sim::Faults faults;
    faults.lost = {{1, reg::kCommit, 1, true}};
    bus->setFaults(faults);
    r = onSensor({}, "coefficients", {"--code", "1010", "3", "4"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    bus->clearFaults();

    const std::vector<std::string> entries = journal();
    ASSERT_EQ(entries.size(), 2u) << r.err;
    for (const char* field :
         {"\"Operator\":\"A. Lee\"", "\"SensorId\":1", "\"Source\":\"talvex-cli coefficients\"",
          "\"Operation\":\"coefficients commit 1010\"", "\"Outcome\":\"accepted\"", "253=0x03F2\""})
        EXPECT_NE(entries[0].find(field), std::string::npos) << field << " in " << entries[0];
    EXPECT_NE(entries[1].find("\"Outcome\":\"communication failure\""), std::string::npos) << entries[1];
    EXPECT_NE(entries[1].find("253=0x03F2!"), std::string::npos) << entries[1];
    EXPECT_EQ(entries[1].find("A. Lee"), std::string::npos) << entries[1];

    // A journal that cannot be written is said; the exit code stays the change's own.
    talvex::testing::TempDir broken;
    std::filesystem::create_directory(broken.path() + "/SensorDB.db");
    r = cli(
        {"write", "--port", bus->slavePath(), "--id", "1", "--addr", "10", "6", "--data-dir", broken.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("talvex-cli write: the journal entry of this change could not be written: "),
              std::string::npos)
        << r.err;

    const std::vector<std::string> csv = journal({"--csv", "--id", "1", "--since", "2000-01-01 00:00"});
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_EQ(csv[0].rfind("Id,Time,TimeUtc,Operator,SensorId", 0), 0u) << csv[0];
    EXPECT_TRUE(journal({"--id", "2"}).empty());
}

TEST_F(JournalCli, AnOptionsSaveIsJournaledWithItsOutcomeAndAReadOrDryRunIsNot) {
    EXPECT_EQ(onSensor({}, "options", {}).exitCode, 0);
    EXPECT_EQ(onSensor({}, "options", {"--set", "display=off", "--dry-run"}).exitCode, 0);
    EXPECT_TRUE(journal().empty());

    ProgramRun r = onSensor({"--operator", "B. Ng"}, "options", {"--set", "display=off", "outputs=4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    bus->model().withSensor(1, [](talvex::sim::Sensor& s) {
        s.ignoreCommandOnce(0x0301);
        s.ignoreCommandOnce(0x0301);
    });
    r = onSensor({}, "options", {"--set", "display=on"});
    ASSERT_EQ(r.exitCode, 3) << r.err;

    const std::vector<std::string> entries = journal();
    ASSERT_EQ(entries.size(), 2u);
    for (const char* field : {"\"Operator\":\"B. Ng\"", "\"Source\":\"talvex-cli options\"",
                              "\"Outcome\":\"accepted\"", "160=0x0302", "160=0x0403"})
        EXPECT_NE(entries[0].find(field), std::string::npos) << field << " in " << entries[0];
    EXPECT_NE(entries[1].find("\"Outcome\":\"refused\""), std::string::npos) << entries[1];
}

TEST_F(JournalCli, ACalibrationIsJournaledAndItsCertificateMadeFromTheJournal) {
    talvex::sim::SensorValues v;
    v.pressure = 99.5;
    bus->setValues(1, v);
    ProgramRun r = onSensor({}, "calibrate", {"--type", "pressure", "--reference", "101.3", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> entries = journal();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find("\"Operation\":\"calibration\""), std::string::npos) << entries[0];
    EXPECT_NE(entries[0].find("\"Outcome\":\"accepted\""), std::string::npos) << entries[0];
    EXPECT_NE(entries[0].find("\"Details\":{\"calibration\":\"pressure\",\"points\":[{\"point\":1,"
                              "\"reference\":\"101.3\",\"unit\":\"KPa\",\"as_found\":\"99.50\"}]}"),
              std::string::npos)
        << entries[0];

    // Its certificate, read back from the PDF's text.
    const std::string pdf = dir.path() + "/cal-1.pdf";
    r = cli({"certificate", "--id", "1", "--out", pdf, "--data-dir", dir.path()});
#if !TALVEX_CLI_HAS_WIDGETS
    // A talvex-cli built without the widget layers cannot print: it says so and writes nothing.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("TALVEX_BUILD_GUI=OFF"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(pdf));
    return;
#endif
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ProgramRun text = talvex::testing::runProgram("/usr/bin/pdftotext", {"-layout", pdf, "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::string serial = entries[0].substr(entries[0].find("\"SerialNumber\":\"") + 16);
    for (const std::string& shown :
         {std::string("Calibration"), std::string("pressure"), std::string("101.3 KPa"),
          std::string("99.50 KPa"), std::string("Passed (accepted)"), serial.substr(0, serial.find('"'))})
        EXPECT_NE(text.out.find(shown), std::string::npos) << shown << " in\n" << text.out;

    // A refused one is journaled as refused, and a certificate of that day's last run says so; an
    // existing file is replaced only with --force.
    bus->model().withSensor(1, [](talvex::sim::Sensor& s) { s.setRefuseCalibrate(true, 403); });
    r = onSensor({}, "calibrate", {"--type", "in-oil", "--reference", "500", "--yes"});
    ASSERT_EQ(r.exitCode, 3) << r.err;
    entries = journal();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[1].find("\"Outcome\":\"refused\""), std::string::npos) << entries[1];
    const std::string day = entries[1].substr(entries[1].find("\"Time\":\"") + 8, 10);
    EXPECT_EQ(
        cli({"certificate", "--id", "1", "--session", day, "--out", pdf, "--data-dir", dir.path()}).exitCode,
        2);
    r = cli(
        {"certificate", "--id", "1", "--session", day, "--out", pdf, "--force", "--data-dir", dir.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    text = talvex::testing::runProgram("/usr/bin/pdftotext", {"-layout", pdf, "-"});
    EXPECT_NE(text.out.find("Not passed (refused)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("in-oil"), std::string::npos) << text.out;
    r = cli({"certificate", "--id", "2", "--out", dir.path() + "/cal-2.pdf", "--data-dir", dir.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no calibration of sensor 2"), std::string::npos) << r.err;
}

TEST_F(JournalCli, BadOptionsAreRefusedBeforeAnythingIsRead) {
    const std::vector<std::vector<std::string>> refused = {
        {"journal", "--since", "2026-13-01"},
        {"journal", "--since", "yesterday"},
        {"journal", "--json", "--csv"},
        {"journal", "--id", "0"},
        {"journal", "stray"},
        {"--operator"},
        {"--operator", "--json", "journal"},
        {"--operator", "A", "--operator", "B", "journal"},
        {"certificate", "--id", "1", "--session", "yesterday", "--out", "x.pdf"},
        {"certificate", "--id", "1"},
    };
    for (const auto& words : refused) {
        const ProgramRun r = cli(words);
        EXPECT_EQ(r.exitCode, 2) << words.back() << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

}  // namespace
