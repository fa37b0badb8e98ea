#include "talvex/fleet/forwarder.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <optional>
#include <set>
#include <vector>

#include "talvex/acquisition/measurement_db.hpp"
#include "talvex/fleet/central_schema.hpp"
#include "talvex/fleet/fleet_sensors.hpp"
#include "talvex/language.hpp"

namespace talvex::fleet {

// One table of SensorDB.db and where its rows go.
struct Stream {
    const char* name;        // in the watermark's target
    const char* localTable;  // a missing table is an empty one
    const char* columns;     // as selected, in order
    int count;
    const char* stage;   // session-local staging table (created at connect)
    const char* insert;  // from the staging table into the central table
    const char* direct;  // COPY straight into the central table
};

namespace {

using Cell = std::optional<std::string_view>;
constexpr int kMaxCells = 9;
struct LocalRow {
    std::int64_t rowid = 0;
    std::array<Cell, kMaxCells> cells;  // the stream's count of them; views into the batch's Arena
};

// The cells' bytes of a batch in a few large pieces that never move, so that reading 100 000 rows
// costs a handful of allocations rather than a million (which were a third of a forwarder's time).
class Arena {
  public:
    std::string_view keep(const char* data, std::size_t size) {
        if (size > kPiece - used_ || pieces_.empty()) {
            pieces_.push_back(std::make_unique<char[]>(std::max(size, kPiece)));
            used_ = 0;
        }
        char* at = pieces_.back().get() + used_;
        std::memcpy(at, data, size);
        used_ += size;
        return {at, size};
    }

  private:
    static constexpr std::size_t kPiece = 1 << 20;
    std::vector<std::unique_ptr<char[]>> pieces_;
    std::size_t used_ = 0;
};

constexpr Stream kMeasurements{
    "measurement",
    "SensorData",
    "SensorId, Timestamp, H2DG, H2AG, Temp, DayRoc, PR, WT, RunStatus",
    9,
    "talvex_stage_measurement",
    "insert into talvex.measurement select * from pg_temp.talvex_stage_measurement on conflict do nothing",
    "copy talvex.measurement(gateway, sensor_id, ts, recorded_local, h2dg, h2ag, temp, dayroc, pr, wt, "
    "run_status) from stdin"};
constexpr Stream kAlarms{
    "alarm",
    "AlarmEvent",
    "Time, SensorId, Kind, State, Value, Threshold, By",
    7,
    "talvex_stage_alarm",
    "insert into talvex.alarm_event select * from pg_temp.talvex_stage_alarm on conflict do nothing",
    nullptr};

constexpr const char* kCreateStages =
    "create temp table if not exists talvex_stage_measurement(gateway text, sensor_id int, ts timestamptz, "
    "recorded_local text, h2dg float8, h2ag float8, temp float8, dayroc float8, pr float8, wt float8, "
    "run_status int) on commit delete rows;"
    "create temp table if not exists talvex_stage_alarm(gateway text, sensor_id int, ts timestamptz, "
    "recorded_local text, kind text, state text, value float8, threshold float8, by_operator text) "
    "on commit delete rows";

// COPY's text format: backslash, tab and line ends escaped; \N is NULL.
void appendCopyText(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

std::optional<double> parseNumber(const Cell& cell) {
    if (!cell) return std::nullopt;
    std::string_view s = *cell;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<long> parseInteger(const Cell& cell, int base) {
    if (!cell || cell->empty()) return std::nullopt;
    long v = 0;
    const auto [end, ec] = std::from_chars(cell->data(), cell->data() + cell->size(), v, base);
    if (ec != std::errc{} || end != cell->data() + cell->size()) return std::nullopt;
    return v;
}

void appendNumber(std::string& out, const Cell& cell, std::int64_t& bad) {
    const auto v = parseNumber(cell);
    if (!v) {
        ++bad;
        out += "\\N";
        return;
    }
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *v);
    out.append(buf, ec == std::errc{} ? end : buf);
}

std::string anchorOf(const Stream& s, const LocalRow& row) {
    std::string out = std::to_string(row.rowid);
    for (int i = 0; i < s.count; ++i) {
        const Cell& c = row.cells[static_cast<std::size_t>(i)];
        out += '\x1f';
        out += c ? *c : std::string_view("\x1e");
    }
    return out;
}

std::string nowText() {
    const std::time_t t = std::time(nullptr);
    std::tm l{};
    localtime_r(&t, &l);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &l);
    return buf;
}

// Reads rows of a stream past rowid; false when the file could not be read (a missing table is empty).
bool readRows(sqlite3* db, const Stream& s, std::int64_t after, std::size_t limit, std::vector<LocalRow>& out,
              Arena& arena, std::string& error) {
    out.clear();
    out.reserve(std::min<std::size_t>(limit, 100000));
    const std::string sql = std::string("select rowid, ") + s.columns + " from " + s.localTable +
                            " where rowid > ? order by rowid limit ?";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        const std::string why = sqlite3_errmsg(db);
        sqlite3_finalize(st);
        if (why.find("no such table") != std::string::npos) return true;
        error = why;
        return false;
    }
    sqlite3_bind_int64(st, 1, after);
    sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(limit));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        LocalRow& row = out.emplace_back();
        row.rowid = sqlite3_column_int64(st, 0);
        for (int i = 1; i <= s.count; ++i) {
            if (const auto* p = sqlite3_column_text(st, i))
                row.cells[static_cast<std::size_t>(i - 1)] = arena.keep(
                    reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
        }
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE) return true;
    error = sqlite3_errmsg(db);
    return false;
}

struct RowKey {
    int sensor = 0;
    std::int64_t ts = 0;
};

// A row's sensor and instant; nullopt when it cannot be keyed (no sensor ID or no time).
std::optional<RowKey> keyOf(const Stream& s, const LocalRow& row, ZoneClock& clock) {
    const bool measurement = &s == &kMeasurements;
    const Cell& idCell = row.cells[measurement ? 0 : 1];
    const Cell& timeCell = row.cells[measurement ? 1 : 0];
    const auto id = parseInteger(idCell, 10);
    if (!id || *id < 0 || *id > 255 || !timeCell) return std::nullopt;
    const auto ts = clock.toUtc(static_cast<int>(*id), *timeCell);
    if (!ts) return std::nullopt;
    return RowKey{static_cast<int>(*id), *ts};
}

// Encodes one keyed row as a line of COPY text for the stream's central table.
void encodeRow(const Stream& s, const std::string& gateway, const LocalRow& row, const RowKey& key,
               std::string& out, std::int64_t& bad) {
    const bool measurement = &s == &kMeasurements;
    const Cell& timeCell = row.cells[measurement ? 1 : 0];
    appendCopyText(out, gateway);
    out += '\t';
    out += std::to_string(key.sensor);
    out += '\t';
    out += formatUtc(key.ts);
    out += '\t';
    appendCopyText(out, *timeCell);
    if (measurement) {
        for (int i = 2; i <= 7; ++i) {
            out += '\t';
            appendNumber(out, row.cells[static_cast<std::size_t>(i)], bad);
        }
        out += '\t';
        if (const auto status = parseInteger(row.cells[8], 16); status && *status <= 0x7fffffff)
            out += std::to_string(*status);
        else
            ++bad, out += "\\N";
    } else {
        for (int i = 2; i <= 3; ++i) {
            out += '\t';
            appendCopyText(out, row.cells[static_cast<std::size_t>(i)].value_or(""));
        }
        out += '\t';
        appendNumber(out, row.cells[4], bad);
        out += '\t';
        if (row.cells[5])
            appendNumber(out, row.cells[5], bad);
        else
            out += "\\N";
        out += '\t';
        if (row.cells[6])
            appendCopyText(out, *row.cells[6]);
        else
            out += "\\N";
    }
    out += '\n';
}

}  // namespace

// The row under the watermark must be the one shipped: after a sensor's rows were deleted, SQLite may
// give their ids to new rows, which a plain "rowid >" would never send; a replaced file holds other
// rows. Either way the stream starts again from the first row (the store keeps each record once).
bool Forwarder::checkAnchor(sqlite3* db, const Stream& s, ForwardState& state, std::string& error) {
    if (state.lastRowid <= 0) return true;
    std::vector<LocalRow> at;
    Arena arena;
    if (!readRows(db, s, state.lastRowid - 1, 1, at, arena, error)) return false;
    if (!at.empty() && at[0].rowid == state.lastRowid && anchorOf(s, at[0]) == state.anchor) return true;
    if (log_) log_(GetTextWith("IDS_Fleet_WatermarkChanged", {s.localTable}));
    const std::int64_t shipped = state.shipped;
    state = ForwardState{};
    state.shipped = shipped;
    return true;
}

Forwarder::Forwarder(ForwarderOptions options)
    : options_(std::move(options)), dbPath_(acquisition::databasePath(options_.dataDir)), local_(dbPath_) {
    if (options_.batch == 0) options_.batch = 1;
}

Forwarder::~Forwarder() = default;

void Forwarder::fail(StepResult& result, const std::string& what) {
    result.kind = StepResult::Kind::Failed;
    result.error = what;
    result.fatal = !pg_.transientFailure();
    if (pg_.broken()) connected_ = false;
    pg_.exec("rollback");
}

bool Forwarder::connect(StepResult& result) {
    if (connected_ && pg_.isOpen()) return true;
    connected_ = false;
    if (!pg_.connect(options_.conninfo)) {
        result.kind = StepResult::Kind::Failed;
        result.error = pg_.error();
        // A refused login does not heal by waiting, but a server that is starting says the same
        // words class; only the password and authorisation failures are final.
        result.fatal = result.error.find("authentication failed") != std::string::npos ||
                       result.error.find("does not exist") != std::string::npos;
        return false;
    }
    const SchemaState schema = ensureCentralSchema(pg_);
    if (!schema.ok) {
        result.kind = StepResult::Kind::Failed;
        result.error = schema.error;
        result.fatal = !pg_.isOpen() ? false : true;
        pg_.close();
        return false;
    }
    instance_ = schema.instance;
    if (!pg_.exec(kCreateStages)) {
        fail(result, pg_.error());
        return false;
    }
    if (!registerGateway(result)) return false;
    connected_ = true;
    return true;
}

bool Forwarder::registerGateway(StepResult& result) {
    if (!pg_.exec("select talvex.gateway_seen($1, $2)", {options_.gateway, options_.version})) {
        fail(result, pg_.error());
        return false;
    }
    for (const FleetSensor& s : readFleetSensors(options_.dataDir)) {
        if (!pg_.exec("select talvex.sensor_seen($1, $2, $3, $4)",
                      {options_.gateway, std::to_string(s.id), s.model, s.description})) {
            fail(result, pg_.error());
            return false;
        }
    }
    return true;
}

void Forwarder::recordError(const std::string& error) {
    if (instance_.empty()) return;
    local_.saveError(forwardTarget(instance_, options_.gateway, kMeasurements.name), error);
}

StepResult Forwarder::step() {
    StepResult result;
    if (std::error_code ec; !std::filesystem::is_regular_file(dbPath_, ec)) {
        result.kind = StepResult::Kind::Failed;
        result.error =
            GetTextWith("IDS_Fleet_NoDatabase", {acquisition::kDatabaseFileName, options_.dataDir});
        return result;
    }
    if (!local_.open()) {
        result.kind = StepResult::Kind::Failed;
        result.error = local_.error();
        return result;
    }
    if (!connect(result)) return result;
    result = shipMeasurements();
    if (result.kind != StepResult::Kind::Failed) shipAlarms(result);
    return result;
}

StepResult Forwarder::drain() {
    StepResult total;
    for (;;) {
        StepResult r = step();
        total.read += r.read;
        total.inserted += r.inserted;
        total.badValues += r.badValues;
        total.skipped += r.skipped;
        if (r.kind != StepResult::Kind::Shipped) {
            total.kind = r.kind == StepResult::Kind::Failed ? r.kind
                         : total.read                       ? StepResult::Kind::Shipped
                                                            : StepResult::Kind::UpToDate;
            total.fatal = r.fatal;
            total.error = r.error;
            return total;
        }
    }
}

namespace {

struct Batch {
    Arena arena;
    std::vector<LocalRow> rows;
    std::vector<std::optional<RowKey>> keys;  // per row; nullopt: cannot be keyed, not shipped
    std::set<int> sensors;
    std::string copy;
    std::int64_t minTs = INT64_MAX, maxTs = INT64_MIN;
    std::int64_t skipped = 0;

    void key(const Stream& s, ZoneClock& clock) {
        keys.reserve(rows.size());
        for (const LocalRow& row : rows) {
            keys.push_back(keyOf(s, row, clock));
            if (!keys.back()) {
                ++skipped;
                continue;
            }
            sensors.insert(keys.back()->sensor);
            minTs = std::min(minTs, keys.back()->ts);
            maxTs = std::max(maxTs, keys.back()->ts);
        }
    }
};

std::string intArray(const std::set<int>& values) {
    std::string out = "{";
    for (int v : values) out += (out.size() > 1 ? "," : "") + std::to_string(v);
    return out + "}";
}

}  // namespace

struct Forwarder::Ahead {
    std::int64_t after = 0;
    std::string zoneBefore;
    ZoneClock clock;
    Batch batch;
    bool ok = false;
};

void Forwarder::readAhead(std::int64_t after, const ZoneClock& clock) {
    auto ahead = std::make_unique<Ahead>();
    ahead->after = after;
    ahead->zoneBefore = clock.saveState();
    ahead->clock = clock;
    ahead_ = std::async(
        std::launch::async, [path = dbPath_, batch = options_.batch, ahead = std::move(ahead)]() mutable {
            // A connection of its own: the main one writes the watermark meanwhile.
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
                SQLITE_OK) {
                sqlite3_busy_timeout(db, 5000);
                std::string error;
                ahead->ok = readRows(db, kMeasurements, ahead->after, batch, ahead->batch.rows,
                                     ahead->batch.arena, error) &&
                            !ahead->batch.rows.empty();
                if (ahead->ok) ahead->batch.key(kMeasurements, ahead->clock);
            }
            sqlite3_close_v2(db);
            return std::move(ahead);
        });
}

std::unique_ptr<Forwarder::Ahead> Forwarder::takeAhead(const ForwardState& state) {
    if (!ahead_.valid()) return nullptr;
    std::unique_ptr<Ahead> ahead = ahead_.get();
    if (!ahead->ok || ahead->after != state.lastRowid || ahead->zoneBefore != state.zoneState) return nullptr;
    return ahead;
}

StepResult Forwarder::shipMeasurements() {
    StepResult result;
    const std::string target = forwardTarget(instance_, options_.gateway, kMeasurements.name);
    ForwardState state = local_.load(target).value_or(ForwardState{});
    if (!local_.error().empty()) {
        result.kind = StepResult::Kind::Failed;
        result.error = local_.error();
        return result;
    }
    std::string error;
    if (!checkAnchor(local_.handle(), kMeasurements, state, error)) {
        result.kind = StepResult::Kind::Failed;
        result.error = error;
        return result;
    }
    Batch batch;
    ZoneClock clock;
    if (std::unique_ptr<Ahead> ahead = takeAhead(state)) {
        batch = std::move(ahead->batch);
        clock = std::move(ahead->clock);
    } else {
        if (!readRows(local_.handle(), kMeasurements, state.lastRowid, options_.batch, batch.rows,
                      batch.arena, error)) {
            result.kind = StepResult::Kind::Failed;
            result.error = error;
            return result;
        }
        if (batch.rows.empty()) return result;
        clock.loadState(state.zoneState);
        batch.key(kMeasurements, clock);
    }
    // A full batch: there is likely more behind it.
    if (batch.rows.size() == options_.batch) readAhead(batch.rows.back().rowid, clock);
    result.read = static_cast<std::int64_t>(batch.rows.size());
    result.skipped = batch.skipped;
    if (batch.minTs <= batch.maxTs) {
        std::string partitionError;
        if (!ensurePartitions(pg_, batch.minTs, batch.maxTs, partitionError)) {
            fail(result, partitionError);
            return result;
        }
    }
    if (!pg_.exec("begin; savepoint direct")) {
        fail(result, pg_.error());
        return result;
    }
    // Straight into the central table, the rows encoded while the server takes the ones before, which
    // is twice as fast as going through the staging table. A batch that was sent before (the process
    // stopped before its watermark was saved) meets its own rows: the unique key refuses the whole
    // COPY, and the batch goes again through the staging table, which leaves the rows already there.
    long long copied = 0;
    bool direct = pg_.copyBegin(kMeasurements.direct);
    if (direct) {
        constexpr std::size_t kPiece = 256 * 1024;
        batch.copy.reserve(batch.rows.size() * 96);
        std::size_t sent = 0;
        for (std::size_t i = 0; direct && i < batch.rows.size(); ++i) {
            if (!batch.keys[i]) continue;
            encodeRow(kMeasurements, options_.gateway, batch.rows[i], *batch.keys[i], batch.copy,
                      result.badValues);
            if (batch.copy.size() - sent >= kPiece) {
                direct = pg_.copyPut(std::string_view(batch.copy).substr(sent));
                sent = batch.copy.size();
            }
        }
        direct = direct && pg_.copyPut(std::string_view(batch.copy).substr(sent)) && pg_.copyEnd(&copied);
    }
    std::optional<long long> inserted = copied;
    if (!direct) {
        if (pg_.sqlState() != "23505" || !pg_.exec("rollback to savepoint direct")) {
            fail(result, pg_.error());
            return result;
        }
        if (!pg_.copyIn(std::string("copy pg_temp.") + kMeasurements.stage + " from stdin", batch.copy)) {
            fail(result, pg_.error());
            return result;
        }
        const auto staged = pg_.exec(kMeasurements.insert);
        inserted = staged ? std::optional<long long>(staged->affected) : std::nullopt;
    }
    if (!inserted ||
        !pg_.exec("insert into talvex.sensor(gateway, sensor_id) select $1, unnest($2::int[]) "
                  "on conflict do nothing",
                  {options_.gateway, intArray(batch.sensors)}) ||
        !pg_.exec("select talvex.gateway_seen($1, $2)", {options_.gateway, options_.version}) ||
        !pg_.exec("commit")) {
        fail(result, pg_.error());
        return result;
    }
    result.inserted = *inserted;
    if (afterCommit_) afterCommit_();
    state.lastRowid = batch.rows.back().rowid;
    state.anchor = anchorOf(kMeasurements, batch.rows.back());
    state.zoneState = clock.saveState();
    state.shipped += result.inserted;
    state.lastShipped = nowText();
    state.lastError.clear();
    if (!local_.save(target, state) && log_)
        // The store has the rows; the next run sends them again and they are not taken twice.
        log_(GetTextWith("IDS_Fleet_WatermarkNotSaved", {local_.error()}));
    if (result.skipped && log_) log_(GetTextWith("IDS_Fleet_RowsSkipped", {std::to_string(result.skipped)}));
    if (result.badValues && log_)
        log_(GetTextWith("IDS_Fleet_BadValues", {std::to_string(result.badValues)}));
    result.kind = StepResult::Kind::Shipped;
    return result;
}

bool Forwarder::shipAlarms(StepResult& result) {
    const std::string target = forwardTarget(instance_, options_.gateway, kAlarms.name);
    ForwardState state = local_.load(target).value_or(ForwardState{});
    if (std::string error; !checkAnchor(local_.handle(), kAlarms, state, error)) {
        if (log_) log_(GetTextWith("IDS_Fleet_AlarmsNotShipped", {error}));
        return false;
    }
    for (;;) {
        Batch batch;
        std::string error;
        if (!readRows(local_.handle(), kAlarms, state.lastRowid, options_.batch, batch.rows, batch.arena,
                      error)) {
            if (log_) log_(GetTextWith("IDS_Fleet_AlarmsNotShipped", {error}));
            return false;
        }
        if (batch.rows.empty()) return true;
        ZoneClock clock;
        clock.loadState(state.zoneState);
        batch.key(kAlarms, clock);
        std::int64_t bad = 0;
        for (std::size_t i = 0; i < batch.rows.size(); ++i)
            if (batch.keys[i])
                encodeRow(kAlarms, options_.gateway, batch.rows[i], *batch.keys[i], batch.copy, bad);
        if (!pg_.exec("begin") ||
            !pg_.copyIn(std::string("copy pg_temp.") + kAlarms.stage + " from stdin", batch.copy) ||
            !pg_.exec(kAlarms.insert) || !pg_.exec("commit")) {
            fail(result, pg_.error());
            return false;
        }
        state.lastRowid = batch.rows.back().rowid;
        state.anchor = anchorOf(kAlarms, batch.rows.back());
        state.zoneState = clock.saveState();
        state.lastShipped = nowText();
        if (!local_.save(target, state)) return false;
    }
}

}  // namespace talvex::fleet
