// The register I/O an operation runs on while the journal records it. It passes every request on
// unchanged and notes what changed the sensor: before the first such write to a sensor it reads the
// sensor's identity texts (once per session, kept in the IdentityCache), then it notes the
// writes, the reads that follow them (the read-back and acknowledgements), how the procedures ended,
// and for a calibration what the wizard reported (type, point, reference, the value before) and the
// bench's flow. entries() turns that into one journal entry per sensor written to.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "talvex/operations/calibration_report.hpp"
#include "talvex/operations/outcome.hpp"
#include "talvex/records/journal_entry.hpp"
#include "talvex/records/operation_name.hpp"
#include "talvex/register_io.hpp"

namespace talvex::records {

struct SensorIdentity {
    std::string model, serial, core, board, firmware;
};

// What the journal knows of each sensor for the session (the window's connection, one command of
// talvex-cli): its identity. clear() on connect and disconnect: another line may hold other sensors
// at the same IDs. Shared between operations, so locked.
class IdentityCache {
  public:
    std::optional<SensorIdentity> identity(int slave) const;
    void setIdentity(int slave, SensorIdentity identity);
    void forget(int slave);
    void clear();

  private:
    mutable std::mutex mutex_;
    std::map<int, SensorIdentity> identities_;
};

class JournalRecorder : public RegisterIo, public OutcomeListener, public CalibrationListener {
  public:
    JournalRecorder(RegisterIo& inner, IdentityCache& cache) : inner_(inner), cache_(cache) {}

    int readHolding(int slave, int address, int count, std::uint16_t* values) override;
    int writeSingle(int slave, int address, std::uint16_t value) override;
    int writeMultiple(int slave, int address, int count, const std::uint16_t* values) override;
    int startHistoryOutput(int slave) override { return inner_.startHistoryOutput(slave); }
    int readBytes(std::uint8_t* dest, int count) override { return inner_.readBytes(dest, count); }
    bool isOpen() const override { return inner_.isOpen(); }
    void procedureEnded(Outcome outcome) override;
    void calibrationReported(const CalibrationReport& report) override;

    bool wroteToSensor() const { return !sensors_.empty(); }
    // One entry per sensor written to, in the order of their first write; the time, operator and
    // source are the caller's. The outcome is the first that was not Done: a procedure's refusal or
    // failure, a failed request after the first write, else cancelled when the operation was,
    // else settled (the front end's own verdict, e.g. from the command's exit code), else accepted.
    std::vector<JournalEntry> entries(bool cancelled, std::optional<Outcome> settled = std::nullopt) const;

  private:
    struct Sensor {
        int slave = 0;
        int newSlave = -1;  // after an ID change: the ID its read-back comes from
        SensorIdentity identity;
        std::vector<SensorWrite> writes;
        std::string writesText;
        std::string readBack;
        std::string lastRead;  // the last read noted, for folding repeats
        int repeats = 0;
    };
    Sensor* findSensor(int slave);
    Sensor& sensorFor(int slave);
    int writeMultiple(int slave, int address, int count, const std::uint16_t* values, bool single);
    void noteWrites(Sensor& s, int address, int count, const std::uint16_t* values, int rc);
    void noteFailure(Outcome outcome);
    std::string calibrationDetails(const Sensor& s) const;
    static void flushRepeats(Sensor& s);

    RegisterIo& inner_;
    IdentityCache& cache_;
    std::vector<Sensor> sensors_;
    std::optional<Outcome> failure_;
    std::optional<unsigned> flowSetpoint_;  // mL/min of the bench's flowmeter
    std::vector<CalibrationReport> calibrations_;
};

}  // namespace talvex::records
