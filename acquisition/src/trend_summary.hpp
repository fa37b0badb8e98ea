// Per-minute and per-hour summaries of SensorData for the trends: for each sensor and bucket, the
// count, min, max, first and last (with their times) of every quantity a trend shows. They are kept
// in tables of their own beside SensorData, which stays as it is.
//
// SensorSummaryState says how far they go: every row up to Covered (a row id) is in them, Count is
// the number of such rows. Inserts through MeasurementDb extend them in the insert's own
// transaction while they are complete (Covered is the highest row id); otherwise a build brings
// them forward from Covered. A reader uses them only when Covered is the table's highest row id.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "talvex/acquisition/measurement.hpp"
#include "talvex/acquisition/trend.hpp"

struct sqlite3;

namespace talvex::acquisition::summary {

inline constexpr std::size_t kQuantityCount = 6;
inline constexpr const char* kMinuteTable = "SensorMinutes";
inline constexpr const char* kHourTable = "SensorHours";
inline constexpr const char* kStateTable = "SensorSummaryState";
inline constexpr std::uint32_t kMinute = 60, kHour = 3600;

// A value of a row as trends read it: the whole text a number, else no value.
std::optional<double> value(const char* text);

// What one bucket holds for each quantity (start and end unused).
using Cells = std::array<TrendColumn, kQuantityCount>;
// Adds one row (time, value) to a cell; a row added later in row order wins a tie for last.
void addRow(TrendColumn& cell, std::uint32_t time, double v);
// Merges `later` (rows that come after cell's in row order) into cell.
void mergeCells(TrendColumn& cell, const TrendColumn& later);

// Creates the tables and the state row (all rows of an empty SensorData are covered). SQLite code.
int createTables(sqlite3* db);

struct State {
    long long covered = 0, count = 0;
};
std::optional<State> readState(sqlite3* db);
int writeState(sqlite3* db, const State& s);
// SensorData's highest row id, 0 for an empty table.
long long maxRowid(sqlite3* db);

// Inside an insert's transaction, after the row `rowid` went in: extends complete summaries by it.
int addInserted(sqlite3* db, const TextRecord& r, long long rowid);
// Inside a delete's transaction, before the sensor's rows go: removes its summaries and the rows
// from the count; after the delete, finish() keeps complete summaries complete.
class SensorDelete {
  public:
    int before(sqlite3* db, const std::string& sensorId);
    int after(sqlite3* db);

  private:
    std::optional<State> state_;
    long long oldMax_ = 0, coveredRows_ = 0;
};

// Summarises the rows (state.covered, upTo] in row-id order into the tables and moves the state on;
// a caller's transaction. Rows without a readable time are counted and skipped.
int summarizeRange(sqlite3* db, long long upTo);
// Empties the summaries (their count no longer matches SensorData's rows: another program deleted).
int clear(sqlite3* db);

}  // namespace talvex::acquisition::summary
