#include "talvex/fleet/forward_state.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <ctime>

namespace talvex::fleet {

namespace {

constexpr const char* kCreate =
    "create table if not exists ForwardState(Target text primary key, LastRowid integer not null, "
    "Anchor text, ZoneState text, Shipped integer, LastShipped text, LastError text, Updated text)";

std::string nowText() {
    const std::time_t t = std::time(nullptr);
    std::tm l{};
    localtime_r(&t, &l);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &l);
    return buf;
}

std::string columnText(sqlite3_stmt* st, int i) {
    const auto* p = sqlite3_column_text(st, i);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(st, i)))
             : std::string();
}

void bind(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string forwardTarget(const std::string& instance, const std::string& gateway,
                          const std::string& stream) {
    return stream + " " + gateway + " " + instance;
}

ForwardStateDb::~ForwardStateDb() {
    close();
}

void ForwardStateDb::close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

namespace {

std::pair<unsigned long long, unsigned long long> fileIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

}  // namespace

bool ForwardStateDb::open() {
    if (db_ && fileIdentity(path_) == identity_) return true;
    close();
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error_ = std::string(db_ ? sqlite3_errmsg(db_) : "cannot open") + ": " + path_;
        close();
        return false;
    }
    identity_ = fileIdentity(path_);
    // The poller writes the file at the same time on its own connection.
    sqlite3_busy_timeout(db_, 5000);
    return true;
}

bool ForwardStateDb::ensureTable() {
    if (!open()) return false;
    if (sqlite3_exec(db_, kCreate, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    error_ = std::string(sqlite3_errmsg(db_)) + ": " + path_;
    return false;
}

std::optional<ForwardState> ForwardStateDb::load(const std::string& target) {
    error_.clear();
    if (!open()) return std::nullopt;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db_,
            "select LastRowid, Anchor, ZoneState, Shipped, LastShipped, LastError from ForwardState "
            "where Target = ?",
            -1, &st, nullptr) != SQLITE_OK) {
        // No table yet: nothing shipped from this file.
        sqlite3_finalize(st);
        return std::nullopt;
    }
    bind(st, 1, target);
    std::optional<ForwardState> out;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        ForwardState s;
        s.lastRowid = sqlite3_column_int64(st, 0);
        s.anchor = columnText(st, 1);
        s.zoneState = columnText(st, 2);
        s.shipped = sqlite3_column_int64(st, 3);
        s.lastShipped = columnText(st, 4);
        s.lastError = columnText(st, 5);
        out = s;
    } else if (rc != SQLITE_DONE) {
        error_ = std::string(sqlite3_errmsg(db_)) + ": " + path_;
    }
    sqlite3_finalize(st);
    return out;
}

bool ForwardStateDb::save(const std::string& target, const ForwardState& s) {
    if (!ensureTable()) return false;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(
        db_,
        "insert or replace into ForwardState(Target, LastRowid, Anchor, ZoneState, Shipped, "
        "LastShipped, LastError, Updated) values(?, ?, ?, ?, ?, ?, ?, ?)",
        -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        bind(st, 1, target);
        sqlite3_bind_int64(st, 2, s.lastRowid);
        bind(st, 3, s.anchor);
        bind(st, 4, s.zoneState);
        sqlite3_bind_int64(st, 5, s.shipped);
        bind(st, 6, s.lastShipped);
        bind(st, 7, s.lastError);
        bind(st, 8, nowText());
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE) return true;
    error_ = std::string(sqlite3_errmsg(db_)) + ": " + path_;
    return false;
}

bool ForwardStateDb::saveError(const std::string& target, const std::string& error) {
    ForwardState s = load(target).value_or(ForwardState{});
    s.lastError = error;
    return save(target, s);
}

ForwardStatus readForwardStatus(const std::string& dbPath) {
    ForwardStatus out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return out;
    }
    // Read by the window every few seconds: a busy file is shown at the next look, not waited for.
    sqlite3_busy_timeout(db, 50);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "select LastRowid, Shipped, LastShipped, LastError, Updated, "
                           "(select max(rowid) from SensorData) from ForwardState "
                           "where Target like 'measurement %' order by Updated desc limit 1",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        out.present = true;
        out.state.lastRowid = sqlite3_column_int64(st, 0);
        out.state.shipped = sqlite3_column_int64(st, 1);
        out.state.lastShipped = columnText(st, 2);
        out.state.lastError = columnText(st, 3);
        out.updated = columnText(st, 4);
        out.backlog = std::max<std::int64_t>(0, sqlite3_column_int64(st, 5) - out.state.lastRowid);
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return out;
}

}  // namespace talvex::fleet
