// The journal of changes: one entry per operation that changed a sensor, with the registers, the
// read-back and the outcome the sensor gave; nothing for operations that only read; the sensor's
// identity read once per session; entries that stay as written.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "talvex/device/encodings.hpp"
#include "talvex/device/procedures.hpp"
#include "talvex/flowmeter_registers.hpp"
#include "talvex/operations/sensor_id.hpp"
#include "talvex/records/session_journal.hpp"
#include "talvex/testing/sim_fixture.hpp"
#include "talvex/testing/temp_dir.hpp"

namespace talvex::records {
namespace {

namespace reg = sensor::reg;
using testing::TempDir;

class Journal : public testing::SimFixture {
  protected:
    // Runs op through a recorder of this session and stores its entries.
    std::vector<JournalEntry> journaled(const std::function<void(RegisterIo&)>& op, bool cancelled = false) {
        JournalRecorder recorder(io, session.identities());
        op(recorder);
        std::string error;
        EXPECT_TRUE(session.finish(recorder, cancelled, std::nullopt, error)) << error;
        std::vector<JournalEntry> all;
        EXPECT_TRUE(journal.list({}, all)) << journal.lastError();
        std::vector<JournalEntry> added(all.begin() + static_cast<long>(seen), all.end());
        seen = all.size();
        return added;
    }
    int identityReads() const {
        int n = 0;
        for (const std::string& line : lines()) n += line == "R 1 31 30";
        return n;
    }
    std::string serialOnSensor() {
        std::array<std::uint16_t, sensor::kText20Registers> words{};
        EXPECT_EQ(rtuRegisterIo().readHolding(1, reg::kProductNumber, sensor::kText20Registers, words.data()),
                  0);
        return device::decodeText20(words);
    }

    Journal() { session.setOperator("tester"); }

    TempDir dir;
    SessionJournal session{dir.path() + "/SensorDB.db", "test"};
    SensorJournal journal{dir.path() + "/SensorDB.db"};
    std::size_t seen = 0;
};

TEST_F(Journal, EachChangeLeavesOneEntryWithItsRegistersReadBackAndOutcome) {
    const auto& oil = *sensor::findCommitCode(sensor::commit::kOilGas);
    const device::Staged staged = device::stageCommit(oil, std::vector<double>{1.5, 2});
    const auto& productNumber = *sensor::findTextWrite(sensor::textcode::kProductNumber);
    const device::Encoded newNumber = device::encodeText20("number", "D2026-7");
    const struct {
        const char* name;
        sim::Faults faults;
        bool refuseCalibration;
        std::function<void(RegisterIo&)> op;
        std::string operation, writesEnd, readBack;
        Outcome outcome;
    } cases[] = {
        {"commit",
         {},
         false,
         [&](RegisterIo& r) { device::commitCoefficients(r, pacer, 1, oil, staged.writes); },
         "coefficients commit 1010",
         "253=0x03F2",
         "253=0x2332",
         Outcome::Done},
        {"commit whose echo is lost",
         [] {
             sim::Faults f;
             f.lost = {{1, reg::kCommit, 1, true}};
             return f;
         }(),
         false, [&](RegisterIo& r) { device::commitCoefficients(r, pacer, 1, oil, staged.writes); },
         "coefficients commit 1010", "253=0x03F2!", "253=0x2332", Outcome::CommunicationFailure},
        {"refused fine adjustment",
         {},
         true,
         [&](RegisterIo& r) { device::fineAdjust(r, pacer, 1, reg::kFineAdjust50, 500); },
         "fine adjustment",
         "169=0x01F4",
         "169=0x0194",
         Outcome::Refused},
        {"text write",
         {},
         false,
         [&](RegisterIo& r) {
             device::writeText(r, pacer, 1, productNumber,
                               std::span<const std::uint16_t, sensor::kText20Registers>(
                                   newNumber.registers.data(), sensor::kText20Registers));
         },
         "text write 2573",
         "254=0x0A0D",
         "",
         Outcome::Done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string serial = serialOnSensor();
        bus->setFaults(c.faults);
        bus->model().withSensor(1, [&](sim::Sensor& s) { s.setRefuseCalibration(c.refuseCalibration); });
        const std::vector<JournalEntry> added = journaled(c.op);
        bus->clearFaults();
        ASSERT_EQ(added.size(), 1u);
        const JournalEntry& e = added[0];
        EXPECT_EQ(e.sensorId, 1);
        EXPECT_EQ(e.serial, serial);
        EXPECT_FALSE(e.model.empty());
        EXPECT_EQ(e.operation, c.operation);
        EXPECT_TRUE(e.writes.ends_with(c.writesEnd)) << e.writes;
        EXPECT_EQ(e.readBack, c.readBack);
        EXPECT_EQ(e.outcome, c.outcome);
        EXPECT_EQ(e.operatorName, "tester");
        EXPECT_EQ(e.time.size(), 19u);
        EXPECT_EQ(e.timeUtc.back(), 'Z');
    }
    // The text write changed the serial number: the next change reads the identity again.
    transcript.clear();
    const auto added =
        journaled([&](RegisterIo& r) { device::commitCoefficients(r, pacer, 1, oil, staged.writes); });
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].serial, "D2026-7");
    EXPECT_EQ(identityReads(), 1);
}

TEST_F(Journal, ReadsAreNotJournaledAndTheIdentityIsReadOncePerSession) {
    EXPECT_TRUE(journaled([&](RegisterIo& r) {
                    device::readTextItem(r, pacer, 1, sensor::item::kOilTypeKa);
                    std::uint16_t v = 0;
                    r.readHolding(1, reg::kSensorId, 1, &v);
                }).empty());
    EXPECT_EQ(identityReads(), 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(journaled([&](RegisterIo& r) {
                      device::sendCommand(r, pacer, 1, sensor::runmode::kUser,
                                          std::chrono::milliseconds(100));
                  }).size(),
                  1u);
    EXPECT_EQ(identityReads(), 1);
    // Another connection may show other sensors at the same IDs.
    session.identities().clear();
    journaled([&](RegisterIo& r) {
        device::sendCommand(r, pacer, 1, sensor::runmode::kUser, std::chrono::milliseconds(100));
    });
    EXPECT_EQ(identityReads(), 2);
}

TEST_F(Journal, AnIdChangeIsConfirmedFromTheNewIdAndACancelledOneSaysSo) {
    auto added = journaled([&](RegisterIo& r) { operations::changeSensorId(r, pacer, 1, 5); });
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].operation, "sensor ID change");
    EXPECT_EQ(added[0].writes, "150=0x0005");
    EXPECT_EQ(added[0].readBack, "150=0x0005");
    EXPECT_EQ(added[0].outcome, Outcome::Done);
    // A stop after the write: the operation says it was cancelled, and so does the entry.
    added =
        journaled([&](RegisterIo& r) { r.writeSingle(5, reg::kOperationMode, sensor::kFieldMode); }, true);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].sensorId, 5);
    EXPECT_EQ(added[0].operation, "operation mode");
    EXPECT_EQ(added[0].outcome, Outcome::Cancelled);
}

// The bench's flowmeter (slave 200) on this line: it takes every write; the sensors' requests go on to
// the simulated bus.
class WithFlowmeter : public RegisterIo {
  public:
    explicit WithFlowmeter(RegisterIo& bus) : bus_(bus) {}
    int readHolding(int slave, int address, int count, std::uint16_t* values) override {
        return bus_.readHolding(slave, address, count, values);
    }
    int writeSingle(int slave, int address, std::uint16_t value) override {
        return slave == flowmeter::kSlave ? 0 : bus_.writeSingle(slave, address, value);
    }
    int writeMultiple(int slave, int address, int count, const std::uint16_t* values) override {
        return slave == flowmeter::kSlave ? 0 : bus_.writeMultiple(slave, address, count, values);
    }
    int startHistoryOutput(int slave) override { return bus_.startHistoryOutput(slave); }
    int readBytes(std::uint8_t* dest, int count) override { return bus_.readBytes(dest, count); }
    bool isOpen() const override { return bus_.isOpen(); }

  private:
    RegisterIo& bus_;
};

TEST_F(Journal, ACalibrationKeepsWhatTheWizardReportedAndTheBenchFlow) {
    const std::uint16_t flow[2] = {0, 50000};  // 50 mL/min
    const auto calibrate = [&](RegisterIo& r) {
        r.writeMultiple(flowmeter::kSlave, flowmeter::kSetpoint, 2, flow);
        reportCalibration(r, {1, "gas-phase", 2, "1000", "PPM", "987"});
        r.writeSingle(1, reg::kCalibration2, sensor::cal::kGasPhasePoint);
    };
    const std::string point =
        R"({"calibration":"gas-phase","points":[{"point":2,"reference":"1000","unit":"PPM",)"
        R"("as_found":"987"}])";
    WithFlowmeter bench(io);
    JournalRecorder recorder(bench, session.identities());
    calibrate(recorder);
    auto added = recorder.entries(false);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].operation, "calibration");
    EXPECT_EQ(added[0].details, point + R"(,"flow_ml_min":50})");
    // The flowmeter's writes are the bench's, not a change to a sensor.
    EXPECT_EQ(added[0].writes, "122=0x0011");
    // Without a flowmeter answering, no flow is claimed.
    added = journaled(calibrate);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].details, point + "}");
}

TEST_F(Journal, EntriesCannotBeChangedOrDeletedAndAFailedStoreIsReported) {
    journaled([&](RegisterIo& r) { r.writeSingle(1, reg::kSendInterval, 6); });
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() + "/SensorDB.db").c_str(), &db), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(db, "Update SensorJournal set Outcome = 'accepted'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_NE(sqlite3_exec(db, "Delete from SensorJournal", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    std::vector<JournalEntry> all;
    ASSERT_TRUE(journal.list({1, "2000-01-01"}, all));
    EXPECT_EQ(all.size(), 1u);
    ASSERT_TRUE(journal.list({2, ""}, all));
    EXPECT_TRUE(all.empty());
    ASSERT_TRUE(journal.list({std::nullopt, "2999-01-01"}, all));
    EXPECT_TRUE(all.empty());

    // A journal that cannot be written: the writer says so.
    SessionJournal unwritable(dir.path() + "/no/such/folder/SensorDB.db", "test");
    JournalRecorder recorder(io, unwritable.identities());
    recorder.writeSingle(1, reg::kSendInterval, 6);
    std::string error;
    EXPECT_FALSE(unwritable.finish(recorder, false, std::nullopt, error));
    EXPECT_NE(error.find("no/such/folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace talvex::records
