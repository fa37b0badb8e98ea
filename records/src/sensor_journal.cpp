#include "talvex/records/sensor_journal.hpp"

#include <sqlite3.h>

namespace talvex::records {
namespace {

void bindText(sqlite3_stmt* st, int index, const std::string& s) {
    sqlite3_bind_text(st, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* st, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st, column)))
                : std::string();
}

}  // namespace

SensorJournal::~SensorJournal() {
    if (db_) sqlite3_close(db_);
}

bool SensorJournal::fail(const char* what) {
    lastError_ = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory") + ": " + path_;
    // A file removed or locked for good: the next entry opens afresh.
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
}

bool SensorJournal::open() {
    if (db_) return true;
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        return fail("cannot open");
    // The poller writes the same file on its own connection: wait for it rather than fail.
    sqlite3_busy_timeout(db_, 5000);
    // An entry that was reported written must survive a power cut: full sync for this connection
    // (entries are few, so the cost does not matter).
    sqlite3_exec(db_, "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db_, kCreateJournalSql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("cannot create");
    return true;
}

bool SensorJournal::append(JournalEntry& e) {
    if (!open()) return false;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("cannot write");
    sqlite3_stmt* st = nullptr;
    const char* sql =
        "Insert into SensorJournal(Time, TimeUtc, Operator, SensorId, Model, SerialNumber, CoreNumber, "
        "BoardNumber, "
        "Firmware, Source, Session, Operation, Writes, ReadBack, Outcome, Details) "
        "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    int rc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        bindText(st, 1, e.time);
        bindText(st, 2, e.timeUtc);
        bindText(st, 3, e.operatorName);
        sqlite3_bind_int(st, 4, e.sensorId);
        bindText(st, 5, e.model);
        bindText(st, 6, e.serial);
        int i = 7;
        for (const std::string* text :
             {&e.core, &e.board, &e.firmware, &e.source, &e.session, &e.operation, &e.writes, &e.readBack})
            bindText(st, i++, *text);
        bindText(st, i++, std::string(outcomeName(e.outcome)));
        bindText(st, i, e.details.empty() ? std::string("{}") : e.details);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    // On failure the connection is closed, which rolls the open transaction back.
    if (rc != SQLITE_DONE || sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("cannot write");
    e.id = sqlite3_last_insert_rowid(db_);
    return true;
}

bool SensorJournal::list(const JournalFilter& filter, std::vector<JournalEntry>& out) {
    out.clear();
    // A connection of its own, read-only: listing never creates the file or the table.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return true;  // no file: nothing was ever journaled here
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    const char* sql =
        "Select Id, Time, TimeUtc, Operator, SensorId, Model, SerialNumber, CoreNumber, BoardNumber, "
        "Firmware, "
        "Source, Session, Operation, Writes, ReadBack, Outcome, Details from SensorJournal where (?1 is null "
        "or SensorId = ?1) and Time >= ?2 order by Id";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        if (message.find("no such table") != std::string::npos) return true;
        lastError_ = "cannot read: " + message + ": " + path_;
        return false;
    }
    if (filter.sensorId)
        sqlite3_bind_int(st, 1, *filter.sensorId);
    else
        sqlite3_bind_null(st, 1);
    bindText(st, 2, filter.since);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        JournalEntry e;
        e.id = sqlite3_column_int64(st, 0);
        e.time = columnText(st, 1);
        e.timeUtc = columnText(st, 2);
        e.operatorName = columnText(st, 3);
        e.sensorId = sqlite3_column_int(st, 4);
        e.model = columnText(st, 5);
        e.serial = columnText(st, 6);
        int i = 7;
        for (std::string* text :
             {&e.core, &e.board, &e.firmware, &e.source, &e.session, &e.operation, &e.writes, &e.readBack})
            *text = columnText(st, i++);
        if (!outcomeFromName(columnText(st, i++), e.outcome)) e.outcome = Outcome::CommunicationFailure;
        e.details = columnText(st, i);
        out.push_back(std::move(e));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) lastError_ = std::string("cannot read: ") + sqlite3_errmsg(db) + ": " + path_;
    sqlite3_close(db);
    return rc == SQLITE_DONE;
}

}  // namespace talvex::records
