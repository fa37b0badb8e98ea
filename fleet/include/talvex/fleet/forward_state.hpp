// What a forwarder has shipped from one SensorDB.db, kept in the file itself (table ForwardState, the
// only thing a forwarder ever writes there). Kept inside the file, the watermark goes with it: a
// replaced or recreated SensorDB.db has none and is shipped from its first row (the central table
// takes each record once whatever is sent twice).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

struct sqlite3;

namespace talvex::fleet {

inline constexpr const char* kForwardStateTable = "ForwardState";

struct ForwardState {
    std::int64_t lastRowid = 0;  // every row up to this one is in the central store
    std::string anchor;          // that row's texts: a row removed or written anew under the id shows
    std::string zoneState;       // ZoneClock::saveState
    std::int64_t shipped = 0;    // rows the central store took from this file
    std::string lastShipped;     // local time of the last commit
    std::string lastError;       // empty while forwarding works
};

// The target of a state row: one stream of one gateway into one central store.
std::string forwardTarget(const std::string& instance, const std::string& gateway, const std::string& stream);

class ForwardStateDb {
  public:
    explicit ForwardStateDb(std::string path) : path_(std::move(path)) {}
    ~ForwardStateDb();
    ForwardStateDb(const ForwardStateDb&) = delete;
    ForwardStateDb& operator=(const ForwardStateDb&) = delete;

    // Opens the existing file (never creates one); false with error() set. A file replaced since it
    // was opened (removed and made anew by the workbench or a person) is opened again, so that a
    // forwarder that runs for months follows the file the poller writes, not the one it first saw.
    bool open();
    void close();
    sqlite3* handle() const { return db_; }
    // nullopt when there is no state for target (a new file or a new store); error() tells a failure.
    std::optional<ForwardState> load(const std::string& target);
    bool save(const std::string& target, const ForwardState& state);
    // Sets only the last error (and the time), for the window's status while the server is away.
    bool saveError(const std::string& target, const std::string& error);
    const std::string& error() const { return error_; }

  private:
    bool ensureTable();
    std::string path_;
    sqlite3* db_ = nullptr;
    std::pair<unsigned long long, unsigned long long> identity_{};  // device and inode when opened
    std::string error_;
};

// Read side for the window: the newest state row of the file and the rows not yet shipped.
struct ForwardStatus {
    bool present = false;
    ForwardState state;
    std::int64_t backlog = 0;
    std::string updated;
};
ForwardStatus readForwardStatus(const std::string& dbPath);

}  // namespace talvex::fleet
