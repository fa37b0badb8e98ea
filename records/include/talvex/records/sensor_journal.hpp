// The SensorJournal table of SensorDB.db. Entries are only ever added: the table's triggers refuse
// to change or delete one, whoever opens the file. Other readers of the file see one more table
// and nothing changed in SensorData.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "talvex/records/journal_entry.hpp"

struct sqlite3;

namespace talvex::records {

inline constexpr const char* kCreateJournalSql =
    "Create table if not exists SensorJournal(Id integer primary key autoincrement, Time char not null, "
    "TimeUtc char not null, Operator char not null, SensorId integer not null, Model char not null, "
    "SerialNumber char not null, CoreNumber char not null, BoardNumber char not null, Firmware char not "
    "null, "
    "Source char not null, Session char not null, Operation char not null, Writes char not null, "
    "ReadBack char not null, Outcome char not null, Details char not null);"
    "Create trigger if not exists SensorJournal_KeepEntries before update on SensorJournal "
    "begin select raise(abort, 'journal entries are never changed'); end;"
    "Create trigger if not exists SensorJournal_KeepRows before delete on SensorJournal "
    "begin select raise(abort, 'journal entries are never deleted'); end;";

struct JournalFilter {
    std::optional<int> sensorId;
    std::string since;  // local time text prefix or more ("2026-12-01", "2026-12-01 08:00"): Time >= since
};

class SensorJournal {
  public:
    explicit SensorJournal(std::string path) : path_(std::move(path)) {}
    ~SensorJournal();
    SensorJournal(const SensorJournal&) = delete;
    SensorJournal& operator=(const SensorJournal&) = delete;

    // Stores e in a transaction of its own, synchronously on disk, and sets e.id; false with
    // lastError() set when it was not stored (the caller must say so).
    bool append(JournalEntry& e);
    // The entries the filter lets through, oldest first. A file without the table holds no entries;
    // false with lastError() when the file cannot be read.
    bool list(const JournalFilter& filter, std::vector<JournalEntry>& out);
    const std::string& lastError() const { return lastError_; }
    const std::string& path() const { return path_; }

  private:
    bool open();
    bool fail(const char* what);
    std::string path_;
    sqlite3* db_ = nullptr;
    std::string lastError_;
};

}  // namespace talvex::records
