#include "trend_summary.hpp"

#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace talvex::acquisition::summary {
namespace {

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

Stmt prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return Stmt(s);
}

int failure(sqlite3* db) {
    const int rc = sqlite3_errcode(db);
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
}

constexpr std::array<const char*, 7> kCellColumns = {"n", "min", "max", "first", "last", "ft", "lt"};

std::string quantityColumn(std::size_t q) {
    return std::string(kFieldNames[static_cast<std::size_t>(trendField(static_cast<TrendQuantity>(q)))]);
}

// "H2DG_n, H2DG_min, ..." for every quantity, in the order cells are bound and read.
std::string cellColumns() {
    std::string out;
    for (std::size_t q = 0; q < kQuantityCount; ++q)
        for (const char* c : kCellColumns) out += (out.empty() ? "" : ", ") + quantityColumn(q) + '_' + c;
    return out;
}

std::string createBucketTable(const char* table) {
    std::string sql = std::string("Create table if not exists ") + table +
                      "(SensorId text not null, Bucket integer not null";
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        const std::string f = quantityColumn(q);
        sql += ", " + f + "_n integer, " + f + "_min real, " + f + "_max real, " + f + "_first real, " + f +
               "_last real, " + f + "_ft integer, " + f + "_lt integer";
    }
    return sql + ", primary key (SensorId, Bucket)) without rowid";
}

// Reads the cells of a bucket row from column `at` on.
void readCells(sqlite3_stmt* s, int at, Cells& cells) {
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        TrendColumn& c = cells[q];
        const int base = at + static_cast<int>(q * kCellColumns.size());
        c.count = static_cast<std::uint64_t>(sqlite3_column_int64(s, base));
        if (!c.count) continue;
        c.min = sqlite3_column_double(s, base + 1);
        c.max = sqlite3_column_double(s, base + 2);
        c.first = sqlite3_column_double(s, base + 3);
        c.last = sqlite3_column_double(s, base + 4);
        c.firstTime = static_cast<std::uint32_t>(sqlite3_column_int64(s, base + 5));
        c.lastTime = static_cast<std::uint32_t>(sqlite3_column_int64(s, base + 6));
    }
}

void bindCells(sqlite3_stmt* s, int at, const Cells& cells) {
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        const TrendColumn& c = cells[q];
        const int base = at + static_cast<int>(q * kCellColumns.size());
        sqlite3_bind_int64(s, base, static_cast<sqlite3_int64>(c.count));
        if (!c.count) {
            for (int i = 1; i < 7; ++i) sqlite3_bind_null(s, base + i);
            continue;
        }
        sqlite3_bind_double(s, base + 1, c.min);
        sqlite3_bind_double(s, base + 2, c.max);
        sqlite3_bind_double(s, base + 3, c.first);
        sqlite3_bind_double(s, base + 4, c.last);
        sqlite3_bind_int64(s, base + 5, c.firstTime);
        sqlite3_bind_int64(s, base + 6, c.lastTime);
    }
}

// Reads and writes bucket rows of one table, merging new rows into what is stored.
class BucketWriter {
  public:
    BucketWriter(sqlite3* db, const char* table) : db_(db) {
        const std::string columns = cellColumns();
        select_ =
            prepare(db, "select " + columns + " from " + table + " where SensorId = ?1 and Bucket = ?2");
        std::string marks = "?1, ?2";
        for (std::size_t i = 0; i < kQuantityCount * kCellColumns.size(); ++i)
            marks += ", ?" + std::to_string(i + 3);
        write_ = prepare(db, std::string("insert or replace into ") + table + "(SensorId, Bucket, " +
                                 columns + ") values (" + marks + ")");
    }
    bool ok() const { return select_ && write_; }

    // `cells` hold rows later in row order than the stored ones.
    int merge(const std::string& sensor, std::int64_t bucket, const Cells& cells) {
        sqlite3_reset(select_.get());
        sqlite3_bind_text(select_.get(), 1, sensor.data(), static_cast<int>(sensor.size()), SQLITE_STATIC);
        sqlite3_bind_int64(select_.get(), 2, bucket);
        Cells merged = cells;
        const int rc = sqlite3_step(select_.get());
        if (rc == SQLITE_ROW) {
            readCells(select_.get(), 0, merged);
            for (std::size_t q = 0; q < kQuantityCount; ++q) mergeCells(merged[q], cells[q]);
        } else if (rc != SQLITE_DONE) {
            return failure(db_);
        }
        sqlite3_reset(select_.get());
        sqlite3_reset(write_.get());
        sqlite3_bind_text(write_.get(), 1, sensor.data(), static_cast<int>(sensor.size()), SQLITE_STATIC);
        sqlite3_bind_int64(write_.get(), 2, bucket);
        bindCells(write_.get(), 3, merged);
        return sqlite3_step(write_.get()) == SQLITE_DONE ? SQLITE_OK : failure(db_);
    }

  private:
    sqlite3* db_;
    Stmt select_, write_;
};

// The row's time and its quantities' values into fresh cells; false when the time is unreadable.
bool rowCells(const char* timestamp, const std::array<const char*, kQuantityCount>& values,
              std::uint32_t& time, Cells& cells) {
    const auto t = timestamp ? civilSeconds(timestamp) : std::nullopt;
    if (!t || *t == 0) return false;  // 0 is no stored time (1970-01-01 00:00:00 never was one)
    time = *t;
    for (std::size_t q = 0; q < kQuantityCount; ++q)
        if (const auto v = value(values[q])) addRow(cells[q], time, *v);
    return true;
}

}  // namespace

std::optional<double> value(const char* text) {
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (*end || v != v) return std::nullopt;
    return v;
}

void addRow(TrendColumn& cell, std::uint32_t time, double v) {
    TrendColumn one;
    one.count = 1;
    one.min = one.max = one.first = one.last = v;
    one.firstTime = one.lastTime = time;
    mergeCells(cell, one);
}

void mergeCells(TrendColumn& cell, const TrendColumn& later) {
    if (!later.count) return;
    if (!cell.count) {
        const std::uint32_t start = cell.start, end = cell.end;
        cell = later;
        cell.start = start;
        cell.end = end;
        return;
    }
    cell.count += later.count;
    cell.min = std::min(cell.min, later.min);
    cell.max = std::max(cell.max, later.max);
    // Among equal times the earlier row stays first and the later one becomes last.
    if (later.firstTime < cell.firstTime) {
        cell.firstTime = later.firstTime;
        cell.first = later.first;
    }
    if (later.lastTime >= cell.lastTime) {
        cell.lastTime = later.lastTime;
        cell.last = later.last;
    }
}

int createTables(sqlite3* db) {
    for (const std::string& sql :
         {createBucketTable(kMinuteTable), createBucketTable(kHourTable),
          std::string("Create table if not exists ") + kStateTable +
              "(Id integer primary key check (Id = 1), Covered integer not null, Count integer not null)"})
        if (const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
            return rc;
    if (readState(db)) return SQLITE_OK;
    // Nothing covered yet: complete for an empty SensorData, else the build's to do.
    return writeState(db, State{});
}

std::optional<State> readState(sqlite3* db) {
    Stmt s = prepare(db, std::string("select Covered, Count from ") + kStateTable + " where Id = 1");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return std::nullopt;
    return State{sqlite3_column_int64(s.get(), 0), sqlite3_column_int64(s.get(), 1)};
}

int writeState(sqlite3* db, const State& state) {
    Stmt s = prepare(
        db, std::string("insert or replace into ") + kStateTable + "(Id, Covered, Count) values (1, ?1, ?2)");
    if (!s) return failure(db);
    sqlite3_bind_int64(s.get(), 1, state.covered);
    sqlite3_bind_int64(s.get(), 2, state.count);
    return sqlite3_step(s.get()) == SQLITE_DONE ? SQLITE_OK : failure(db);
}

long long maxRowid(sqlite3* db) {
    Stmt s = prepare(db, "select max(rowid) from SensorData");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return 0;
    return sqlite3_column_int64(s.get(), 0);  // null reads as 0
}

int addInserted(sqlite3* db, const TextRecord& r, long long rowid) {
    auto state = readState(db);
    // Summaries not complete (still to be built, or no table): the build takes the row later.
    if (!state || state->covered != rowid - 1) return SQLITE_OK;
    std::uint32_t time = 0;
    Cells cells{};
    std::array<const char*, kQuantityCount> values{};
    for (std::size_t q = 0; q < kQuantityCount; ++q)
        values[q] = r[static_cast<std::size_t>(trendField(static_cast<TrendQuantity>(q)))].c_str();
    if (rowCells(r[1].c_str(), values, time, cells)) {
        for (const auto& [table, size] : {std::pair{kMinuteTable, kMinute}, std::pair{kHourTable, kHour}}) {
            BucketWriter w(db, table);
            if (!w.ok()) return failure(db);
            if (const int rc = w.merge(r[0], time / size, cells); rc != SQLITE_OK) return rc;
        }
    }
    state->covered = rowid;
    ++state->count;
    return writeState(db, *state);
}

int SensorDelete::before(sqlite3* db, const std::string& sensorId) {
    state_ = readState(db);
    if (!state_) return SQLITE_OK;
    oldMax_ = maxRowid(db);
    Stmt n = prepare(db, "select count(*) from SensorData where SensorId = ?1 and rowid <= ?2");
    if (!n) return failure(db);
    sqlite3_bind_text(n.get(), 1, sensorId.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(n.get(), 2, state_->covered);
    if (sqlite3_step(n.get()) != SQLITE_ROW) return failure(db);
    coveredRows_ = sqlite3_column_int64(n.get(), 0);
    for (const char* table : {kMinuteTable, kHourTable}) {
        Stmt d = prepare(db, std::string("delete from ") + table + " where SensorId = ?1");
        if (!d) return failure(db);
        sqlite3_bind_text(d.get(), 1, sensorId.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(d.get()) != SQLITE_DONE) return failure(db);
    }
    return SQLITE_OK;
}

int SensorDelete::after(sqlite3* db) {
    if (!state_) return SQLITE_OK;
    State s = *state_;
    s.count -= coveredRows_;
    // Complete summaries stay complete when the last rows went: the next insert follows the new end.
    if (s.covered == oldMax_) s.covered = maxRowid(db);
    return writeState(db, s);
}

int summarizeRange(sqlite3* db, long long upTo) {
    auto state = readState(db);
    if (!state) return failure(db);
    if (upTo <= state->covered) return SQLITE_OK;
    Stmt rows = prepare(
        db, "select SensorId, Timestamp, " + [] {
            std::string v;
            for (std::size_t q = 0; q < kQuantityCount; ++q) v += (q ? ", " : "") + quantityColumn(q);
            return v;
        }() + " from SensorData where rowid > ?1 and rowid <= ?2 order by rowid");
    if (!rows) return failure(db);
    sqlite3_bind_int64(rows.get(), 1, state->covered);
    sqlite3_bind_int64(rows.get(), 2, upTo);
    BucketWriter minutes(db, kMinuteTable), hours(db, kHourTable);
    if (!minutes.ok() || !hours.ok()) return failure(db);

    // Each sensor's current minute and hour, written when its rows move to another bucket. Rows come
    // in row order, so a bucket met again (a repeated hour) merges after what it holds.
    struct Open {
        std::int64_t minute = -1, hour = -1;
        Cells m{}, h{};
    };
    std::unordered_map<std::string, Open> open;
    const auto flush = [&](const std::string& sensor, Open& o) {
        if (o.minute >= 0)
            if (const int rc = minutes.merge(sensor, o.minute, o.m); rc != SQLITE_OK) return rc;
        if (o.hour >= 0)
            if (const int rc = hours.merge(sensor, o.hour, o.h); rc != SQLITE_OK) return rc;
        o = Open{};
        return SQLITE_OK;
    };
    long long n = 0;
    int rc;
    std::string sensor;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        ++n;
        const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 0));
        if (!id) continue;  // no trend asks for it
        std::array<const char*, kQuantityCount> values{};
        for (std::size_t q = 0; q < kQuantityCount; ++q)
            values[q] =
                reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), static_cast<int>(q) + 2));
        std::uint32_t time = 0;
        Cells cells{};
        if (!rowCells(reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 1)), values, time, cells))
            continue;
        sensor.assign(id, static_cast<std::size_t>(sqlite3_column_bytes(rows.get(), 0)));
        Open& o = open[sensor];
        const std::int64_t minute = time / kMinute, hour = time / kHour;
        if (o.minute >= 0 && o.minute != minute) {
            if (const int f = minutes.merge(sensor, o.minute, o.m); f != SQLITE_OK) return f;
            o.m = Cells{};
        }
        if (o.hour >= 0 && o.hour != hour) {
            if (const int f = hours.merge(sensor, o.hour, o.h); f != SQLITE_OK) return f;
            o.h = Cells{};
        }
        o.minute = minute;
        o.hour = hour;
        for (std::size_t q = 0; q < kQuantityCount; ++q) {
            mergeCells(o.m[q], cells[q]);
            mergeCells(o.h[q], cells[q]);
        }
    }
    if (rc != SQLITE_DONE) return failure(db);
    for (auto& [key, o] : open)
        if (const int f = flush(key, o); f != SQLITE_OK) return f;
    state->covered = upTo;
    state->count += n;
    return writeState(db, *state);
}

int clear(sqlite3* db) {
    for (const char* table : {kMinuteTable, kHourTable})
        if (const int rc =
                sqlite3_exec(db, (std::string("delete from ") + table).c_str(), nullptr, nullptr, nullptr);
            rc != SQLITE_OK)
            return rc;
    return writeState(db, State{});
}

}  // namespace talvex::acquisition::summary
