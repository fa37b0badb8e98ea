#include "talvex/acquisition/trend.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

#include "talvex/acquisition/measurement_db.hpp"
#include "trend_summary.hpp"

namespace talvex::acquisition {
namespace {

struct QuantityInfo {
    std::string_view name;
    Field field;
};
constexpr std::array<QuantityInfo, 6> kQuantities = {{{"h2-oil", Field::H2DG},
                                                      {"h2-gas", Field::H2AG},
                                                      {"temp", Field::Temp},
                                                      {"roc", Field::DayRoc},
                                                      {"pressure", Field::PR},
                                                      {"moisture", Field::WT}}};

std::optional<double> number(const unsigned char* text) {
    return summary::value(reinterpret_cast<const char*>(text));
}

}  // namespace

std::optional<TrendQuantity> parseTrendQuantity(std::string_view name) {
    for (std::size_t i = 0; i < kQuantities.size(); ++i)
        if (kQuantities[i].name == name) return static_cast<TrendQuantity>(i);
    return std::nullopt;
}

std::string_view trendQuantityName(TrendQuantity q) {
    return kQuantities[static_cast<std::size_t>(q)].name;
}

Field trendField(TrendQuantity q) {
    return kQuantities[static_cast<std::size_t>(q)].field;
}

TrendDecimator::TrendDecimator(std::uint32_t from, std::uint32_t to, int columns, TrendLayout layout)
    : from_(from), to_(std::max(from, to)) {
    const auto n = static_cast<std::uint64_t>(std::max(columns, 1));
    columns_.resize(n);
    const std::uint64_t span = std::uint64_t(to_) - from_ + 1;  // to itself belongs to the period
    // Aligned: the bucket the edges snap to. Snapping moves an edge by half a bucket at most, so a
    // column of at least kTrendAlignBuckets buckets keeps at least two and never swaps with its
    // neighbours, and its width stays within a bucket of the equal one.
    std::uint64_t bucket = 0;
    if (layout == TrendLayout::Aligned)
        for (const std::uint32_t b : {summary::kHour, summary::kMinute})
            if (span >= std::uint64_t(kTrendAlignBuckets) * b * n) {
                bucket = b;
                break;
            }
    std::uint64_t start = from_;
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint64_t end = from_ + span * (i + 1) / n;
        if (bucket && i + 1 < n) end = (end + bucket / 2) / bucket * bucket;
        columns_[i].start = static_cast<std::uint32_t>(start);
        columns_[i].end = static_cast<std::uint32_t>(end);
        start = end;
    }
}

std::size_t TrendDecimator::columnOf(std::uint32_t time) const {
    // The last column starting at or before time (the first one for a time before the period).
    const auto after = std::upper_bound(columns_.begin() + 1, columns_.end(), time,
                                        [](std::uint32_t t, const TrendColumn& c) { return t < c.start; });
    return static_cast<std::size_t>(after - columns_.begin()) - 1;
}

void TrendDecimator::addSummary(const TrendColumn& part) {
    if (part.count == 0 || part.firstTime < from_ || part.lastTime > to_) return;
    summary::mergeCells(columns_[columnOf(part.firstTime)], part);
}

void TrendDecimator::add(std::uint32_t time, double value) {
    if (time < from_ || time > to_) return;
    TrendColumn& c = columns_[columnOf(time)];
    if (c.count == 0) {
        c.min = c.max = c.first = c.last = value;
        c.firstTime = c.lastTime = time;
    } else {
        c.min = std::min(c.min, value);
        c.max = std::max(c.max, value);
        if (time < c.firstTime) {
            c.firstTime = time;
            c.first = value;
        }
        if (time >= c.lastTime) {
            c.lastTime = time;
            c.last = value;
        }
    }
    ++c.count;
}

std::string trendNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

std::string trendCsvRow(int sensor, const TrendColumn& c) {
    std::string row = std::to_string(sensor) + ',' + formatCivilSeconds(c.start) + ',' +
                      formatCivilSeconds(c.end - 1) + ',' + std::to_string(c.count);
    if (c.count)
        row += ',' + trendNumber(c.min) + ',' + trendNumber(c.max) + ',' + trendNumber(c.first) + ',' +
               trendNumber(c.last);
    else
        row += ",,,,";  // a gap
    return row + '\n';
}

double trendGapSeconds(const std::vector<TrendColumn>& columns) {
    std::vector<double> inside, between;
    const TrendColumn* previous = nullptr;
    for (const TrendColumn& c : columns) {
        if (c.count == 0) continue;
        if (c.count > 1 && c.lastTime > c.firstTime)
            inside.push_back(double(c.lastTime - c.firstTime) / double(c.count - 1));
        if (previous && c.firstTime > previous->lastTime)
            between.push_back(double(c.firstTime - previous->lastTime));
        previous = &c;
    }
    std::vector<double>& spacing = inside.empty() ? between : inside;
    if (spacing.empty()) return 0;
    std::nth_element(spacing.begin(), spacing.begin() + std::ptrdiff_t(spacing.size() / 2), spacing.end());
    // A second of slack: times are whole seconds, a 1 s interval would otherwise leave no room.
    return 3 * spacing[spacing.size() / 2] + 1;
}

bool trendJoined(const TrendColumn& a, const TrendColumn& b, double gapSeconds) {
    if (a.count == 0 || b.count == 0) return false;
    return double(b.firstTime) - double(a.lastTime) <= gapSeconds;
}

namespace {

struct Db {
    sqlite3* handle = nullptr;
    ~Db() { sqlite3_close(handle); }
};

struct Stmt {
    sqlite3_stmt* handle = nullptr;
    ~Stmt() { sqlite3_finalize(handle); }
};

// Gives up a statement once the request was cancelled (SQLite then fails it with SQLITE_INTERRUPT).
int checkCancel(void* flag) {
    return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
}

// Summaries are read only when they cover every row (another program may have added rows since).
bool summariesComplete(sqlite3* db) {
    const auto state = summary::readState(db);
    return state && state->covered == summary::maxRowid(db);
}

bool hasTimeIndex(sqlite3* db) {
    Stmt st;
    if (sqlite3_prepare_v2(db, "select 1 from sqlite_master where type = 'index' and name = ?", -1,
                           &st.handle, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(st.handle, 1, kTimeIndexName, -1, SQLITE_STATIC);
    return sqlite3_step(st.handle) == SQLITE_ROW;
}

// The summaries' share of a sensor's columns: every hour and minute whose rows all fall in one column
// goes into the decimator whole (the bucket lies in the column, or at least its first and last times
// do, and so every row between them); the minutes a column's edge cuts are listed in `cut` (their
// first seconds, in time order) for their rows to be read. False when SQLite failed.
bool addSummaries(sqlite3* db, const std::string& id, const std::string& column, TrendDecimator& decimator,
                  std::uint64_t& rows, std::vector<std::uint32_t>& cut) {
    const std::uint32_t from = decimator.columns().front().start, to = decimator.columns().back().end - 1;
    const auto taken = [&](const TrendColumn& part, std::uint32_t bucketFrom, std::uint32_t bucketTo) {
        const auto inOne = [&](std::uint32_t a, std::uint32_t b) {
            return a >= from && b <= to && decimator.columnOf(a) == decimator.columnOf(b);
        };
        if (part.count && !inOne(bucketFrom, bucketTo) && !inOne(part.firstTime, part.lastTime)) return false;
        decimator.addSummary(part);
        rows += part.count;
        return true;
    };
    const std::string cells = column + "_n, " + column + "_min, " + column + "_max, " + column + "_first, " +
                              column + "_last, " + column + "_ft, " + column + "_lt";
    Stmt hours, minutes;
    for (auto [table, st] :
         {std::pair{summary::kHourTable, &hours}, std::pair{summary::kMinuteTable, &minutes}})
        if (sqlite3_prepare_v2(db,
                               ("select Bucket, " + cells + " from " + table +
                                " where SensorId = ?1 and Bucket between ?2 and ?3 order by Bucket")
                                   .c_str(),
                               -1, &st->handle, nullptr) != SQLITE_OK)
            return false;
    const auto part = [](sqlite3_stmt* st) {
        TrendColumn p;
        p.count = static_cast<std::uint64_t>(sqlite3_column_int64(st, 1));
        p.min = sqlite3_column_double(st, 2);
        p.max = sqlite3_column_double(st, 3);
        p.first = sqlite3_column_double(st, 4);
        p.last = sqlite3_column_double(st, 5);
        p.firstTime = static_cast<std::uint32_t>(sqlite3_column_int64(st, 6));
        p.lastTime = static_cast<std::uint32_t>(sqlite3_column_int64(st, 7));
        return p;
    };
    sqlite3_bind_text(hours.handle, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(hours.handle, 2, from / summary::kHour);
    sqlite3_bind_int64(hours.handle, 3, to / summary::kHour);
    sqlite3_bind_text(minutes.handle, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(hours.handle)) == SQLITE_ROW) {
        const auto hour = static_cast<std::uint32_t>(sqlite3_column_int64(hours.handle, 0));
        if (taken(part(hours.handle), hour * summary::kHour, hour * summary::kHour + summary::kHour - 1))
            continue;
        sqlite3_reset(minutes.handle);
        sqlite3_bind_int64(minutes.handle, 2, std::int64_t(hour) * 60);
        sqlite3_bind_int64(minutes.handle, 3, std::int64_t(hour) * 60 + 59);
        int mrc;
        while ((mrc = sqlite3_step(minutes.handle)) == SQLITE_ROW) {
            const auto minute =
                static_cast<std::uint32_t>(sqlite3_column_int64(minutes.handle, 0)) * summary::kMinute;
            if (!taken(part(minutes.handle), minute, minute + summary::kMinute - 1)) cut.push_back(minute);
        }
        if (mrc != SQLITE_DONE) return false;
    }
    return rc == SQLITE_DONE;
}

// readTrendSet with complete summaries: the minutes the column edges cut are the same for every
// sensor, and the sensors' rows of one minute lie side by side in the table (the poller writes them
// in turn), so each such minute is read once for all of them instead of once per sensor. nullopt:
// no complete summaries or no time index, the sensors are read one by one.
std::optional<bool> readSetFromSummaries(const std::string& path, const TrendSetRequest& request,
                                         TrendSet& out) {
    if (request.sensors.empty()) return std::nullopt;
    Db db;
    if (sqlite3_open_v2(path.c_str(), &db.handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return std::nullopt;
    sqlite3_busy_timeout(db.handle, 5000);
    sqlite3_exec(db.handle, "BEGIN;", nullptr, nullptr, nullptr);  // one snapshot, as in readTrend
    if (request.cancel)
        sqlite3_progress_handler(db.handle, 4000, checkCancel,
                                 const_cast<void*>(static_cast<const void*>(request.cancel)));
    if (!hasTimeIndex(db.handle) || !summariesComplete(db.handle)) return std::nullopt;
    const auto failed = [&] {
        out.cancelled = request.cancel && request.cancel->load();
        out.error = out.cancelled ? "cancelled" : std::string(sqlite3_errmsg(db.handle)) + ": " + path;
        return false;
    };
    const std::string column(kFieldNames[static_cast<std::size_t>(trendField(request.quantity))]);
    const std::size_t n = request.sensors.size();
    std::vector<std::string> ids;
    std::vector<TrendDecimator> decimators;
    std::vector<TrendResult> results(n);
    std::map<std::uint32_t, std::vector<std::size_t>> cut;  // a minute's first second -> its sensors
    for (std::size_t i = 0; i < n; ++i) {
        ids.push_back(std::to_string(request.sensors[i]));  // SensorId is stored as text
        decimators.emplace_back(out.from, out.to, request.columns, TrendLayout::Aligned);
        std::vector<std::uint32_t> minutes;
        if (!addSummaries(db.handle, ids[i], column, decimators[i], results[i].rows, minutes))
            return failed();
        for (const std::uint32_t m : minutes) cut[m].push_back(i);
    }
    std::string sql = "select SensorId, Timestamp, " + column + " from SensorData where SensorId in (";
    for (std::size_t i = 0; i < n; ++i) sql += (i ? ", ?" : "?") + std::to_string(i + 3);
    sql += ") and Timestamp >= ?1 and Timestamp <= ?2";
    Stmt st;
    if (sqlite3_prepare_v2(db.handle, sql.c_str(), -1, &st.handle, nullptr) != SQLITE_OK) return failed();
    for (std::size_t i = 0; i < n; ++i)
        sqlite3_bind_text(st.handle, int(i) + 3, ids[i].c_str(), -1, SQLITE_TRANSIENT);
    for (const auto& [minute, sensors] : cut) {
        const std::uint32_t lo = std::max(minute, out.from),
                            hi = std::min(minute + summary::kMinute - 1, out.to);
        sqlite3_reset(st.handle);
        sqlite3_bind_text(st.handle, 1, formatCivilSeconds(lo).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st.handle, 2, formatCivilSeconds(hi).c_str(), -1, SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(st.handle)) == SQLITE_ROW) {
            const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(st.handle, 0));
            const auto* t = sqlite3_column_text(st.handle, 1);
            if (!id || !t) continue;
            const std::uint32_t time = civilSeconds(reinterpret_cast<const char*>(t)).value_or(0);
            const auto value = number(sqlite3_column_text(st.handle, 2));
            if (time == 0 || !value || time < lo || time > hi) continue;
            // Only the sensors whose edge cuts this minute: the others have it from the summaries.
            for (const std::size_t i : sensors)
                if (ids[i] == id) {
                    ++results[i].rows;
                    decimators[i].add(time, *value);
                }
        }
        if (rc != SQLITE_DONE) return failed();
    }
    for (std::size_t i = 0; i < n; ++i) {
        results[i].ok = true;
        results[i].from = out.from;
        results[i].to = out.to;
        results[i].columns = decimators[i].columns();
    }
    out.results = std::move(results);
    out.ok = true;
    return true;
}

}  // namespace

TrendResult readTrend(const std::string& databasePath, const TrendRequest& request) {
    TrendResult out;
    Db db;
    const auto failed = [&] {
        if (request.cancel && request.cancel->load()) {
            out.cancelled = true;
            out.error = "cancelled";
            return out;
        }
        out.error =
            std::string(db.handle ? sqlite3_errmsg(db.handle) : "out of memory") + ": " + databasePath;
        return out;
    };
    const auto empty = [&] {  // no table or no rows: nothing to draw, nothing wrong
        out.ok = true;
        return out;
    };
    const auto cancelled = [&] { return request.cancel && request.cancel->load(); };
    if (cancelled() ||
        sqlite3_open_v2(databasePath.c_str(), &db.handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return failed();
    sqlite3_busy_timeout(db.handle, 5000);
    // One snapshot for the whole read: the summaries and the rows at the columns' edges must be of
    // the same moment while the poller inserts.
    sqlite3_exec(db.handle, "BEGIN;", nullptr, nullptr, nullptr);
    if (request.cancel)
        sqlite3_progress_handler(db.handle, 4000, checkCancel,
                                 const_cast<void*>(static_cast<const void*>(request.cancel)));
    const std::string column(kFieldNames[static_cast<std::size_t>(trendField(request.quantity))]);
    const std::string id = std::to_string(request.sensor);  // SensorId is stored as text
    // With the (SensorId, Timestamp) index the period's rows are a range of it: a zoom reads only
    // what it shows. Without it (a file written before the index came, still being indexed) every
    // row of the sensor is read and the period picked out here.
    const bool indexed = hasTimeIndex(db.handle);
    const std::uint32_t anyFrom = 0, anyTo = std::numeric_limits<std::uint32_t>::max();

    // Every readable row in [from, to], in stored order; false when SQLite failed.
    bool noTable = false;
    Stmt ranged;  // kept: the summaries' reads ask for many short ranges
    const auto scan = [&](std::uint32_t from, std::uint32_t to, auto&& row) {
        std::string sql = "select Timestamp, " + column + " from SensorData where SensorId = ?1";
        const bool range = indexed && (from != anyFrom || to != anyTo);
        if (range) sql += " and Timestamp >= ?2 and Timestamp <= ?3";
        Stmt whole;
        Stmt& st = range ? ranged : whole;
        if (st.handle) {
            sqlite3_reset(st.handle);
        } else if (sqlite3_prepare_v2(db.handle, sql.c_str(), -1, &st.handle, nullptr) != SQLITE_OK) {
            noTable = std::string(sqlite3_errmsg(db.handle)).find("no such table") != std::string::npos;
            return false;
        }
        sqlite3_bind_text(st.handle, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        if (range) {
            sqlite3_bind_text(st.handle, 2, formatCivilSeconds(from).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st.handle, 3, formatCivilSeconds(to).c_str(), -1, SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(st.handle)) == SQLITE_ROW) {
            const auto* t = sqlite3_column_text(st.handle, 0);
            if (!t) continue;
            const std::uint32_t time = civilSeconds(reinterpret_cast<const char*>(t)).value_or(0);
            const auto value = number(sqlite3_column_text(st.handle, 1));
            // 0 is no stored time (1970-01-01 00:00:00 never was one)
            if (time != 0 && value && time >= from && time <= to) row(time, *value);
        }
        return rc == SQLITE_DONE;
    };

    // An open end is the sensor's first or last stored time. Through the index these are its two
    // ends; a text there that is no time (written by another program) sends the search to a pass over
    // the rows, which keeps memory the same whatever their number.
    std::uint32_t lo = std::numeric_limits<std::uint32_t>::max(), hi = 0;
    if (!request.from || !request.to || request.endsOnly) {
        bool found = false;
        if (indexed) {
            Stmt st;
            if (sqlite3_prepare_v2(db.handle,
                                   // Two subqueries: SQLite seeks an index's end only for a lone min() or
                                   // max(); both in one select would walk every entry of the sensor.
                                   "select (select min(Timestamp) from SensorData where SensorId = ?1), "
                                   "(select max(Timestamp) from SensorData where SensorId = ?1)",
                                   -1, &st.handle, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(st.handle, 1, id.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(st.handle) == SQLITE_ROW) {
                    if (sqlite3_column_type(st.handle, 0) == SQLITE_NULL) return empty();
                    const auto text = [&](int c) {
                        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st.handle, c)));
                    };
                    const auto first = civilSeconds(text(0)), last = civilSeconds(text(1));
                    if (first && last && *first != 0) {
                        lo = *first;
                        hi = *last;
                        found = true;
                    }
                }
            }
        }
        if (!found && !scan(anyFrom, anyTo, [&](std::uint32_t t, double) {
                lo = std::min(lo, t);
                hi = std::max(hi, t);
            })) {
            if (!noTable) return failed();
            return empty();
        }
        if (lo > hi) return empty();
    }
    if (cancelled()) return failed();
    if (request.endsOnly) {
        out.from = lo;
        out.to = hi;
        out.ok = true;
        return out;
    }
    out.from = request.from.value_or(lo);
    out.to = request.to.value_or(hi);
    TrendDecimator decimator(out.from, out.to, request.columns, TrendLayout::Aligned);
    if (indexed && summariesComplete(db.handle)) {
        std::vector<std::uint32_t> cut;
        if (!addSummaries(db.handle, id, column, decimator, out.rows, cut)) return failed();
        for (const std::uint32_t minute : cut)
            if (!scan(std::max(minute, out.from), std::min(minute + summary::kMinute - 1, out.to),
                      [&](std::uint32_t t, double v) {
                          ++out.rows;
                          decimator.add(t, v);
                      }))
                return failed();
        out.ok = true;
        out.columns = decimator.columns();
        return out;
    }
    if (!scan(out.from, out.to, [&](std::uint32_t t, double v) {
            ++out.rows;
            decimator.add(t, v);
        })) {
        if (!noTable) return failed();
        return empty();
    }
    out.ok = true;
    out.columns = decimator.columns();
    return out;
}

TrendSet readTrendSet(const std::string& databasePath, const TrendSetRequest& request) {
    TrendSet out;
    const auto failed = [&](const TrendResult& r) {
        out.error = r.error;
        out.cancelled = r.cancelled;
        return out;
    };
    std::uint32_t lo = std::numeric_limits<std::uint32_t>::max(), hi = 0;
    if (!request.from || !request.to) {
        for (const int sensor : request.sensors) {
            TrendRequest r;
            r.sensor = sensor;
            r.quantity = request.quantity;
            r.endsOnly = true;
            r.cancel = request.cancel;
            const TrendResult ends = readTrend(databasePath, r);
            if (!ends.ok) return failed(ends);
            if (ends.to == 0) continue;  // nothing stored
            lo = std::min(lo, ends.from);
            hi = std::max(hi, ends.to);
        }
        if (lo > hi) {  // no sensor has a row
            out.ok = true;
            return out;
        }
    }
    out.stored = true;
    out.from = request.from.value_or(lo);
    out.to = std::max(out.from, request.to.value_or(hi));
    if (readSetFromSummaries(databasePath, request, out)) return out;
    for (const int sensor : request.sensors) {
        TrendRequest r;
        r.sensor = sensor;
        r.quantity = request.quantity;
        r.from = out.from;
        r.to = out.to;
        r.columns = request.columns;
        r.cancel = request.cancel;
        TrendResult result = readTrend(databasePath, r);
        if (!result.ok) return failed(result);
        out.results.push_back(std::move(result));
    }
    out.ok = true;
    return out;
}

}  // namespace talvex::acquisition
