// Ships the records of one data directory's SensorDB.db into the central PostgreSQL store: every row
// past the watermark, in batches; each batch is copied into a session-local staging table and inserted
// with ON CONFLICT DO NOTHING inside one transaction, and the watermark moves only after the commit.
// Whatever stops it when (server away, connection cut, the process killed), the next run sends again
// what may not have arrived and the central table keeps every record once.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "talvex/fleet/forward_state.hpp"
#include "talvex/fleet/pg_connection.hpp"
#include "talvex/fleet/zone_time.hpp"

struct sqlite3;

namespace talvex::fleet {

struct ForwarderOptions {
    std::string dataDir;        // holds SensorDB.db and Config.ini
    std::string conninfo;       // libpq connection string or URI (checked by checkConnectionString)
    std::string gateway;        // this gateway's name in the central store
    std::string version;        // this program's version, for talvex.gateway
    std::size_t batch = 20000;  // rows per transaction; two batches in memory at about 400 bytes a row
};

struct Stream;  // a table of SensorDB.db and where its rows go

struct StepResult {
    enum class Kind {
        Shipped,   // a batch went in (inserted may be less than read: records already there)
        UpToDate,  // nothing new
        Failed,    // nothing shipped this time; retry later (transient) or give up (fatal)
    };
    Kind kind = Kind::UpToDate;
    bool fatal = false;
    std::int64_t read = 0;       // rows taken from the local file
    std::int64_t inserted = 0;   // rows the central table did not have
    std::int64_t badValues = 0;  // values that did not parse, shipped as NULL
    std::int64_t skipped = 0;    // rows without a sensor ID or a time (cannot be keyed)
    std::string error;
};

class Forwarder {
  public:
    explicit Forwarder(ForwarderOptions options);
    ~Forwarder();

    // Connects when needed, then ships one batch of measurements (alarm events with it). Never
    // throws; a failure leaves the watermark where it was.
    StepResult step();
    // Ships batches until nothing is left or a step fails; the last step's result, with the rows of
    // all steps summed up.
    StepResult drain();

    // Messages a person should see (the store reached again, a replaced file, values that did not
    // parse); never a password.
    void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }
    // Called after the central commit and before the watermark is saved (tests stop the process there).
    void setAfterCommit(std::function<void()> hook) { afterCommit_ = std::move(hook); }

    const ForwarderOptions& options() const { return options_; }
    // Records the failure in ForwardState for the window (the caller decides when it is worth it).
    void recordError(const std::string& error);

  private:
    bool connect(StepResult& result);
    bool registerGateway(StepResult& result);
    StepResult shipMeasurements();
    bool shipAlarms(StepResult& result);
    void fail(StepResult& result, const std::string& what);
    bool checkAnchor(sqlite3* db, const Stream& s, ForwardState& state, std::string& error);

    // The next batch, read and converted on a thread of its own while the server takes this one. It
    // is used only when the watermark and time-zone state it started from are those saved after this
    // batch; otherwise (a failure, a reset) it is dropped and the rows are read again.
    struct Ahead;
    void readAhead(std::int64_t after, const ZoneClock& clock);
    std::unique_ptr<Ahead> takeAhead(const ForwardState& state);
    std::future<std::unique_ptr<Ahead>> ahead_;

    ForwarderOptions options_;
    std::string dbPath_;
    PgConnection pg_;
    ForwardStateDb local_;
    std::string instance_;
    bool connected_ = false;
    std::function<void(const std::string&)> log_;
    std::function<void()> afterCommit_;
};

}  // namespace talvex::fleet
