// Trends over the stored history: a period of one quantity of one sensor cut into columns (one per
// pixel column of a view, or per line of a report), each summed up as count, min, max, first and
// last. Min and max keep every peak: a single spike among millions of rows still shows in its
// column, which averaging or taking every n-th row would hide.
//
// Times are the civil seconds of the stored local-time texts. Rows are placed by their own time, so
// a clock set back or the repeated hour of a daylight-saving change never draws a line backwards;
// first and last are the earliest and latest rows of a column by time (by row order among equal
// times).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "talvex/acquisition/measurement.hpp"

namespace talvex::acquisition {

enum class TrendQuantity : std::uint8_t { H2InOil, H2InGas, Temperature, DailyRate, Pressure, Moisture };

// "h2-oil", "h2-gas", "temp", "roc", "pressure", "moisture" (the command line's words, in every
// language), and the SensorData column each reads.
std::optional<TrendQuantity> parseTrendQuantity(std::string_view name);
std::string_view trendQuantityName(TrendQuantity q);
Field trendField(TrendQuantity q);

struct TrendColumn {
    std::uint32_t start = 0, end = 0;  // civil seconds; the column holds start <= t < end
    std::uint64_t count = 0;           // 0: a gap, the other fields mean nothing
    double min = 0, max = 0, first = 0, last = 0;
    std::uint32_t firstTime = 0, lastTime = 0;  // when first and last were taken
};

// The longest pause between two rows still drawn as a line: three times the sensor's usual interval
// between rows, as the columns show it (the median spacing inside columns holding several rows, else
// between neighbouring non-empty columns). Longer pauses are gaps (no record: a stop, a disconnect).
double trendGapSeconds(const std::vector<TrendColumn>& columns);
// True when the line from a's last row to b's first row is drawn (b follows a, both non-empty).
bool trendJoined(const TrendColumn& a, const TrendColumn& b, double gapSeconds);

// How a period is cut into columns. Equal: equal widths to the second. Aligned: a column at least
// kTrendAlignBuckets minutes (hours) wide has its edges on whole minutes (hours) of the civil time,
// the buckets of the stored summaries, so each column is made of whole buckets and no row has to be
// read to fill it; the first and last column end at the period's own ends, inside a bucket. Narrower
// columns stay equal. Every column still holds exactly the rows of [start, end).
enum class TrendLayout : std::uint8_t { Equal, Aligned };
inline constexpr std::uint32_t kTrendAlignBuckets = 3;

class TrendDecimator {
  public:
    // [from, to] cut into `columns` columns (the last one takes to itself).
    TrendDecimator(std::uint32_t from, std::uint32_t to, int columns,
                   TrendLayout layout = TrendLayout::Equal);
    // Rows outside the period are ignored.
    void add(std::uint32_t time, double value);
    // A summary of rows (count, min, max, first and last with their times) that all lie in one
    // column of the period, and at other times than the rows added to it before.
    void addSummary(const TrendColumn& part);
    std::size_t columnOf(std::uint32_t time) const;
    const std::vector<TrendColumn>& columns() const { return columns_; }

  private:
    std::uint32_t from_, to_;
    std::vector<TrendColumn> columns_;
};

// The CSV of columns, the same for the command line and the window's export: a header line, then per
// column "sensor,start,end,count,min,max,first,last" (end: the column's last second; a gap has
// count 0 and empty values).
inline constexpr const char* kTrendCsvHeader = "sensor,start,end,count,min,max,first,last\n";
std::string trendCsvRow(int sensor, const TrendColumn& c);
std::string trendNumber(double v);  // "%.10g"

struct TrendRequest {
    int sensor = 0;
    TrendQuantity quantity = TrendQuantity::H2InOil;
    std::optional<std::uint32_t> from, to;  // empty: the sensor's first or last stored time
    int columns = 100;
    // Only the sensor's first and last stored times (from, to of the result; no columns): cheap
    // with the (SensorId, Timestamp) index, for a view that lays several sensors over their joint
    // period.
    bool endsOnly = false;
    // Set by another thread to give up (a newer request replaces this one): the read stops within
    // a few thousand rows and the result says cancelled.
    const std::atomic<bool>* cancel = nullptr;
};

struct TrendResult {
    bool ok = false;
    std::string error;  // SQLite's reason with the path, when not ok
    bool cancelled = false;
    std::uint32_t from = 0, to = 0;
    std::uint64_t rows = 0;  // rows with a readable time and value inside the period
    std::vector<TrendColumn> columns;
};

// Reads the sensor's rows of SensorData in one pass and decimates them into aligned columns
// (TrendLayout::Aligned; each column's start and end say what it covers). A sensor without rows (or a
// file without the table) gives ok with no columns.
//
// With the per-hour and per-minute summaries complete (MeasurementDb::summariesComplete) the rows are
// not read one by one: an hour whose rows all fall in one column is taken from its summary, an hour
// cut by a column's edge from its minutes, and only a minute cut by an edge from its rows (with
// aligned columns only the minutes holding the period's ends, and the minutes cut by the edges of
// columns narrower than kTrendAlignBuckets minutes). The columns are the ones the rows give, to the last
// first and last time.
TrendResult readTrend(const std::string& databasePath, const TrendRequest& request);

// Several sensors over one period: with an open end, their joint stored period (the earliest first
// and the latest last time of any of them), so that their columns line up.
struct TrendSetRequest {
    std::vector<int> sensors;
    TrendQuantity quantity = TrendQuantity::H2InOil;
    std::optional<std::uint32_t> from, to;
    int columns = 100;
    const std::atomic<bool>* cancel = nullptr;
};

struct TrendSet {
    bool ok = false;
    std::string error;
    bool cancelled = false;
    bool stored = false;  // some sensor has rows (an open end found a period)
    std::uint32_t from = 0, to = 0;
    std::vector<TrendResult> results;  // one per sensor, in request order
};

TrendSet readTrendSet(const std::string& databasePath, const TrendSetRequest& request);

}  // namespace talvex::acquisition
