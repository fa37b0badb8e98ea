// Trends: the column summary against a brute-force reference over cases that hide peaks or draw
// lines backwards in simpler schemes, the read of a real SensorDB.db, and talvex-cli trend's output.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#if TALVEX_CLI_HAS_WIDGETS
#include <QImage>
#endif

#include "talvex/acquisition/measurement.hpp"
#include "talvex/acquisition/measurement_db.hpp"
#include "talvex/acquisition/trend.hpp"
#include "talvex/testing/raw_db.hpp"
#include "talvex/testing/run_program.hpp"
#include "test_support.hpp"

namespace talvex::acquisition {
namespace {

using Row = std::pair<std::uint32_t, double>;

std::uint32_t at(const char* text) {
    return *civilSeconds(text);
}

// What each column must hold, found the slow way.
std::vector<TrendColumn> bruteForce(const std::vector<TrendColumn>& layout, const std::vector<Row>& rows) {
    std::vector<TrendColumn> out = layout;
    for (TrendColumn& c : out) {
        c.count = 0;
        std::uint32_t firstTime = std::numeric_limits<std::uint32_t>::max(), lastTime = 0;
        for (const auto& [t, v] : rows) {
            if (t < c.start || t >= c.end) continue;
            if (c.count == 0) c.min = c.max = v;
            c.min = std::min(c.min, v);
            c.max = std::max(c.max, v);
            if (t < firstTime) firstTime = t, c.first = v;
            if (t >= lastTime) lastTime = t, c.last = v;
            ++c.count;
        }
        c.firstTime = firstTime;
        c.lastTime = lastTime;
    }
    return out;
}

struct Case {
    const char* what;
    std::uint32_t from, to;
    int columns;
    std::vector<Row> rows;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    const std::uint32_t day = at("2026-03-01 00:00:00");
    {
        Case flat{"a flat line with one spike of one sample", day, day + 86399, 300, {}};
        for (std::uint32_t s = 0; s < 86400; s += 7)
            flat.rows.push_back({day + s, s == 40005 ? 900.0 : 50.0});
        all.push_back(flat);
    }
    {
        Case gap{"a gap: no record for hours", day, day + 86399, 48, {}};
        for (std::uint32_t s = 0; s < 86400; s += 60)
            if (s < 20000 || s > 50000) gap.rows.push_back({day + s, double(s % 97)});
        all.push_back(gap);
    }
    {
        // The hour from 02:00 repeats (a clock set back for daylight saving): rows come in stored
        // order, times go backwards.
        Case dst{"a repeated hour", at("2026-10-25 01:00:00"), at("2026-10-25 03:59:59"), 12, {}};
        for (std::uint32_t s = 0; s < 3 * 3600; s += 30) {
            const std::uint32_t local = s < 2 * 3600 ? s : s - 3600;  // 01:00..02:59, then 02:00..02:59 again
            dst.rows.push_back({dst.from + local, double(s)});
        }
        all.push_back(dst);
    }
    {
        Case odd{"more columns than seconds, rows outside the period", day, day + 9, 25, {}};
        for (std::uint32_t s = 0; s < 20; ++s) odd.rows.push_back({day - 5 + s, double(s)});
        all.push_back(odd);
    }
    return all;
}

TEST(Trend, ColumnsHoldWhatABruteForceFinds) {
    for (const Case& c : cases()) {
        TrendDecimator d(c.from, c.to, c.columns);
        for (const auto& [t, v] : c.rows) d.add(t, v);
        const auto& got = d.columns();
        ASSERT_EQ(got.size(), std::size_t(c.columns)) << c.what;
        // The columns tile the period without a hole or an overlap.
        EXPECT_EQ(got.front().start, c.from) << c.what;
        EXPECT_EQ(got.back().end, c.to + 1) << c.what;
        for (std::size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i].start, got[i - 1].end) << c.what;
        const auto want = bruteForce(got, c.rows);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].count, want[i].count) << c.what << ", column " << i;
            if (!want[i].count) continue;
            EXPECT_EQ(std::vector<double>({got[i].min, got[i].max, got[i].first, got[i].last}),
                      std::vector<double>({want[i].min, want[i].max, want[i].first, want[i].last}))
                << c.what << ", column " << i;
        }
    }
    // The spike shows in its column's max, whatever the column width.
    const Case flat = cases()[0];
    for (const int columns : {1, 7, 300, 5000}) {
        TrendDecimator d(flat.from, flat.to, columns);
        for (const auto& [t, v] : flat.rows) d.add(t, v);
        double highest = 0;
        for (const auto& col : d.columns()) highest = std::max(highest, col.count ? col.max : 0);
        EXPECT_EQ(highest, 900) << columns << " columns";
    }
}

// Aligned columns: edges on whole minutes from three minutes a column, on whole hours from three
// hours, the period's own ends kept (inside a minute here); narrower columns as the equal layout.
// Either way each column holds what the brute force finds over its own start and end, a spike in
// the partial first or last column included.
TEST(Trend, AlignedColumnsCutThePeriodOnWholeBuckets) {
    const std::uint32_t from = at("2026-03-01 07:59:43");
    struct Layout {
        std::uint32_t span;  // seconds of the period
        int columns;
        std::uint32_t bucket;  // what the inner edges fall on; 0: the equal layout
    };
    for (const Layout& l : std::vector<Layout>{{86400, 300, 60},      // 288 s a column
                                               {86400, 480, 60},      // exactly 3 minutes
                                               {86400, 481, 0},       // just under
                                               {86400 * 2, 1000, 0},  // 172.8 s
                                               {86400 * 3, 1000, 60},
                                               {86400 * 150, 1000, 3600},
                                               {86400 * 150, 1, 0},  // no inner edge
                                               {7 * 3600 + 5, 2, 3600},
                                               {600, 1000, 0},  // empty columns between rows
                                               {600, 3, 60},
                                               {600, 4, 0}}) {
        const std::uint32_t to = from + l.span - 1;
        const std::string what = std::to_string(l.span) + " s in " + std::to_string(l.columns) + " columns";
        const std::vector<TrendColumn> got =
            TrendDecimator(from, to, l.columns, TrendLayout::Aligned).columns();
        const std::vector<TrendColumn> equal = TrendDecimator(from, to, l.columns).columns();
        ASSERT_EQ(got.size(), std::size_t(l.columns)) << what;
        EXPECT_EQ(got.front().start, from) << what;
        EXPECT_EQ(got.back().end, to + 1) << what;
        const double width = double(l.span) / l.columns;
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (i) {
                EXPECT_EQ(got[i].start, got[i - 1].end) << what << ", column " << i;
            }
            if (l.bucket == 0) {
                EXPECT_EQ(std::make_pair(got[i].start, got[i].end),
                          std::make_pair(equal[i].start, equal[i].end))
                    << what << ", column " << i;
                continue;
            }
            if (i) {
                EXPECT_EQ(got[i].start % l.bucket, 0u) << what << ", column " << i;
            }
            // Snapped by half a bucket at most at either edge.
            EXPECT_LE(std::abs(double(got[i].end - got[i].start) - width), double(l.bucket))
                << what << ", column " << i;
        }
        // Spikes of one sample in the first and the last second, and a row every 13 s between.
        std::vector<Row> rows{{from, 500}, {to, 600}};
        for (std::uint32_t t = from + 1; t < to; t += 13) rows.push_back({t, double(t % 40)});
        TrendDecimator d(from, to, l.columns, TrendLayout::Aligned);
        for (const auto& [t, v] : rows) d.add(t, v);
        const auto want = bruteForce(d.columns(), rows);
        for (std::size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(std::make_tuple(d.columns()[i].count, d.columns()[i].min, d.columns()[i].max),
                      std::make_tuple(want[i].count, want[i].min, want[i].max))
                << what << ", column " << i;
        EXPECT_EQ(d.columns()[d.columnOf(from)].max, d.columnOf(from) == d.columnOf(to) ? 600 : 500) << what;
        EXPECT_EQ(d.columns()[d.columnOf(to)].max, 600) << what;
    }
}

// A line is broken only where rows stop for longer than three usual intervals, however narrow the
// columns: when zoomed in below the interval most columns are empty and still no gap.
TEST(Trend, GapsAreLongPausesNotEmptyColumns) {
    const std::uint32_t t0 = at("2026-03-01 00:00:00");
    std::vector<Row> rows;
    for (std::uint32_t s = 0; s < 4 * 3600; s += 60)
        if (s < 3600 || s >= 2 * 3600) rows.push_back({t0 + s, 1.0});  // an hour without records
    for (const int columns : {2000, 240, 40}) {
        TrendDecimator d(t0, t0 + 4 * 3600 - 1, columns);
        for (const auto& [t, v] : rows) d.add(t, v);
        const auto& cols = d.columns();
        const double gap = trendGapSeconds(cols);
        EXPECT_GE(gap, 180) << columns;
        EXPECT_LT(gap, 3600) << columns;
        int breaks = 0;
        const TrendColumn* previous = nullptr;
        for (const TrendColumn& c : cols) {
            if (!c.count) continue;
            if (previous && !trendJoined(*previous, c, gap)) ++breaks;
            previous = &c;
        }
        EXPECT_EQ(breaks, 1) << columns << " columns";
    }
}

class TrendDb : public ::testing::Test {
  protected:
    void SetUp() override {
        MeasurementDb db(dir_.file(kDatabaseFileName), nullptr,
                         [](std::string_view k) { return std::string(k); });
        ASSERT_EQ(db.open(), 0);
        // Sensor 1 every 10 min for two hours with a peak, sensor 2 hourly; a row no one can read.
        for (int m = 0; m < 120; m += 10) {
            const double h2 = m == 40 ? 700 : 100 + m;
            ASSERT_EQ(db.insert({"1", formatCivilSeconds(at("2026-12-01 08:00:00") + std::uint32_t(m) * 60),
                                 std::to_string(h2), "0", "45.5", "3", "101.3", "12", "0x0001"}),
                      0);
        }
        ASSERT_EQ(db.insert({"2", "2026-12-01 08:30:00", "5", "0", "40", "0", "0", "0", "0x0001"}), 0);
        ASSERT_EQ(db.insert({"1", "yesterday", "999", "0", "0", "0", "0", "0", "0"}), 0);
    }
    talvex::testing::ProgramRun trend(const std::string& args) {
        std::ofstream(dir_.file("setting.ini")) << "[Setting]\r\nLanguage=English\r\n";
        return talvex::testing::runProgram(
            TALVEX_CLI, talvex::testing::words("trend --data-dir " + dir_.path() + " " + args));
    }
    test::TempDir dir_;
};

TEST_F(TrendDb, TheWholePeriodByDefaultAndGapsAsEmptyColumns) {
    TrendRequest r;
    r.sensor = 1;
    r.columns = 4;
    const TrendResult t = readTrend(dir_.file(kDatabaseFileName), r);
    ASSERT_TRUE(t.ok) << t.error;
    EXPECT_EQ(t.rows, 12u) << "the unreadable row is left out";
    EXPECT_EQ(formatCivilSeconds(t.from), "2026-12-01 08:00:00");
    EXPECT_EQ(formatCivilSeconds(t.to), "2026-12-01 09:50:00");

    const auto csv =
        trend("--id 1-2 --quantity h2-oil --from 2026-12-01T08:00:00 --to 2026-12-01T09:59:59 --columns 4");
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out,
              "sensor,start,end,count,min,max,first,last\n"
              "1,2026-12-01 08:00:00,2026-12-01 08:29:59,3,100,120,100,120\n"
              "1,2026-12-01 08:30:00,2026-12-01 08:59:59,3,130,700,130,150\n"
              "1,2026-12-01 09:00:00,2026-12-01 09:29:59,3,160,180,160,180\n"
              "1,2026-12-01 09:30:00,2026-12-01 09:59:59,3,190,210,190,210\n"
              "2,2026-12-01 08:00:00,2026-12-01 08:29:59,0,,,,\n"
              "2,2026-12-01 08:30:00,2026-12-01 08:59:59,1,5,5,5,5\n"
              "2,2026-12-01 09:00:00,2026-12-01 09:29:59,0,,,,\n"
              "2,2026-12-01 09:30:00,2026-12-01 09:59:59,0,,,,\n");
    const auto json = trend("--id 2 --quantity temp --columns 1 --json");
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(
        json.out,
        "[{\"sensor\":2,\"quantity\":\"temp\",\"rows\":1,\"columns\":[{\"start\":\"2026-12-01 08:30:00\","
        "\"end\":\"2026-12-01 08:30:00\",\"count\":1,\"min\":40,\"max\":40,\"first\":40,\"last\":40}]}]\n");
}

// --png: the window's drawing at the size asked, nothing on stdout.
TEST_F(TrendDb, PngOfTheJointPeriod) {
    const std::string png = dir_.file("trend.png");
    const auto r = trend("--id 1-2 --quantity h2-oil --png " + png + " --width 640 --height 320");
#if !TALVEX_CLI_HAS_WIDGETS
    // A talvex-cli built without the widget layers cannot draw: it says so and writes nothing.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("TALVEX_BUILD_GUI=OFF"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(png));
    return;
#endif
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::ifstream in(png, std::ios::binary);
    std::string head(24, '\0');
    ASSERT_TRUE(in.read(head.data(), 24));
    EXPECT_EQ(head.substr(1, 3), "PNG");
    const auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(head[at])) << 24) |
               (std::uint32_t(std::uint8_t(head[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(head[at + 2])) << 8) | std::uint32_t(std::uint8_t(head[at + 3]));
    };
    EXPECT_EQ(be32(16), 640u);
    EXPECT_EQ(be32(20), 320u);
    const auto none = trend("--id 1 --quantity h2-oil --from 2027-01-01 --png " + dir_.file("none.png"));
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("none.png")));
}

// --png draws the alarm thresholds the window would: offline, Talvex's own per channel from
// Config.ini, for the sensor the channel polls. The line is where the threshold's value is, and only
// the quantities with thresholds get one.
TEST_F(TrendDb, PngDrawsTheConfiguredThresholdAsALine) {
#if !TALVEX_CLI_HAS_WIDGETS
    GTEST_SKIP() << "a talvex-cli without the widget layers draws nothing";
#else
    const auto draw = [&](const std::string& name, const std::string& quantity, const char* thresholds) {
        const std::string config = dir_.file("Config.ini");
        std::filesystem::remove(config);
        if (thresholds)
            std::ofstream(config, std::ios::binary)
                << "[Network1]\r\nNode1=1,5,1\r\n[AlarmThresholds]\r\nChannel1=" << thresholds << "\r\n";
        const std::string png = dir_.file(name);
        const auto r = trend("--id 1 --quantity " + quantity + " --png " + png + " --width 640 --height 320");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        QImage image(QString::fromStdString(png));
        EXPECT_FALSE(image.isNull()) << name;
        return image.convertToFormat(QImage::Format_RGB32);
    };
    // The rows where more than a third of the width changed against the image without thresholds
    // (the line is dashed).
    const auto lineRows = [](const QImage& a, const QImage& b) {
        std::vector<int> rows;
        for (int y = 0; y < a.height(); ++y) {
            int changed = 0;
            for (int x = 0; x < a.width(); ++x) changed += a.pixel(x, y) != b.pixel(x, y);
            if (changed > a.width() / 3) rows.push_back(y);
        }
        return rows;
    };
    // Sensor 1's hydrogen runs from 100 to 700: both thresholds lie inside the drawn range.
    const QImage none = draw("none.png", "h2-oil", nullptr);
    const QImage low = draw("low.png", "h2-oil", "200,,");
    const QImage high = draw("high.png", "h2-oil", "600,,40");
    ASSERT_EQ(none.size(), QSize(640, 320));
    const auto lowRows = lineRows(low, none), highRows = lineRows(high, none);
    ASSERT_FALSE(lowRows.empty());
    ASSERT_FALSE(highRows.empty());
    EXPECT_LE(lowRows.back() - lowRows.front(), 3) << "one thin line";
    EXPECT_LT(highRows.back(), lowRows.front()) << "the higher threshold is drawn higher";
    // Between the two lines nothing else changed (the label sits just above its line): the curve was
    // drawn as before.
    for (int y = highRows.back() + 3; y < lowRows.front() - 20; ++y)
        for (int x = 0; x < none.width(); ++x) ASSERT_EQ(low.pixel(x, y), none.pixel(x, y)) << x << "," << y;
    // No threshold for the pressure: the same picture with and without the file.
    EXPECT_EQ(draw("p1.png", "pressure", nullptr), draw("p2.png", "pressure", "600,,40"));
#endif
}

TEST_F(TrendDb, RefusalsAndEmptyPeriods) {
    for (const std::string bad :
         {"--quantity h2-oil", "--id 1", "--id 1 --quantity ppm", "--id 1 --quantity temp --from 2026-13-01",
          "--id 1 --quantity temp --from 2026-12-02 --to 2026-12-01", "--id 1 --quantity temp --columns 0",
          "--id 1 --quantity temp --csv --json", "--id 0 --quantity temp", "--id 1 --quantity temp stray",
          "--id 1 --quantity temp --png t.png --csv", "--id 1 --quantity temp --png t.png --columns 5",
          "--id 1 --quantity temp --width 400", "--id 1 --quantity temp --png t.png --height 50"}) {
        const auto r = trend(bad);
        EXPECT_EQ(r.exitCode, 2) << bad << "\n" << r.err;
        EXPECT_EQ(r.out, "") << bad;
    }
    const auto none = trend("--id 1 --quantity temp --from 2027-01-01 --to 2027-01-02 --columns 2");
    EXPECT_EQ(none.exitCode, 1) << none.err;
    EXPECT_NE(none.err.find("no stored measurement"), std::string::npos) << none.err;
    EXPECT_EQ(trend("--id 9 --quantity temp").exitCode, 1);
}

// With the (SensorId, Timestamp) index a period is read as a range of it; the columns must be the
// ones a pass over every row gives, across a repeated hour, a clock set back and zoomed periods.
TEST(TrendIndex, RangeReadsMatchAFullPass) {
    test::TempDir dir;
    const std::string indexed = dir.file("indexed.db"), plain = dir.file("plain.db");
    {
        MeasurementDb db(indexed, nullptr, nullptr);
        ASSERT_EQ(db.open(), 0);
        ASSERT_TRUE(db.hasTimeIndex());
        const std::uint32_t t0 = at("2026-10-25 01:00:00");
        for (std::uint32_t s = 0; s < 4 * 3600; s += 45) {
            // 02:00..02:59 twice (summer time ends), then the clock set back ten minutes at 03:30.
            std::uint32_t local = s < 2 * 3600 ? s : s - 3600;
            if (s >= 4 * 3600 - 1800) local -= 600;
            const double v = s == 9000 ? 950 : 20 + double(s % 600) / 60;
            ASSERT_EQ(db.insert({"4", formatCivilSeconds(t0 + local), std::to_string(v), "0", "30", "1", "0",
                                 "0", "0x0001"}),
                      0);
        }
        ASSERT_EQ(db.insert({"5", "2026-10-25 02:30:00", "1", "0", "30", "1", "0", "0", "0x0001"}), 0);
    }
    std::filesystem::copy_file(indexed, plain);
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(plain.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "drop index SensorData_SensorTime", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    struct Period {
        const char *from, *to;
        int columns;
    };
    for (const Period p :
         {Period{nullptr, nullptr, 50}, Period{"2026-10-25 02:00:00", "2026-10-25 02:59:59", 7},
          Period{"2026-10-25 03:20:00", "2026-10-25 03:40:00", 300},
          Period{"2026-10-25 02:29:00", nullptr, 3}}) {
        TrendRequest r;
        r.sensor = 4;
        r.columns = p.columns;
        if (p.from) r.from = at(p.from);
        if (p.to) r.to = at(p.to);
        const TrendResult a = readTrend(indexed, r), b = readTrend(plain, r);
        ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
        EXPECT_EQ(a.from, b.from);
        EXPECT_EQ(a.to, b.to);
        EXPECT_EQ(a.rows, b.rows) << (p.from ? p.from : "whole");
        ASSERT_EQ(a.columns.size(), b.columns.size());
        EXPECT_GT(a.rows, 0u);
        for (std::size_t i = 0; i < a.columns.size(); ++i) {
            const TrendColumn &x = a.columns[i], &y = b.columns[i];
            EXPECT_EQ(std::vector<double>({double(x.count), x.min, x.max, x.first, x.last,
                                           double(x.firstTime), double(x.lastTime)}),
                      std::vector<double>({double(y.count), y.min, y.max, y.first, y.last,
                                           double(y.firstTime), double(y.lastTime)}))
                << (p.from ? p.from : "whole") << ", column " << i;
        }
    }
    // A request given up before it ran says so and reads nothing.
    std::atomic<bool> cancel{true};
    TrendRequest r;
    r.sensor = 4;
    r.cancel = &cancel;
    const TrendResult gone = readTrend(indexed, r);
    EXPECT_FALSE(gone.ok);
    EXPECT_TRUE(gone.cancelled);
}

// The summary tables: columns read through them must be the brute force's over the rows, at widths
// that take whole hours, whole minutes, and cut both; the rows go in through the program's insert.
struct SummaryCase {
    int sensor;
    Case c;
};

// Each case of cases() on a sensor of its own, and two sensors of different intervals side by side
// (every 7 s and every 90 s, with a spike in a minute of the slow one).
std::vector<SummaryCase> summaryCases() {
    std::vector<SummaryCase> all;
    int sensor = 10;
    for (const Case& c : cases()) all.push_back({sensor++, c});
    // The period starts and ends inside a minute, with a spike in each partial end minute: aligned
    // columns read those two minutes from the rows and everything between from the summaries.
    const std::uint32_t e0 = at("2026-04-07 06:00:37");
    Case ends{"spikes in the partial first and last minutes", e0, e0 + 5 * 3600 + 999, 40, {}};
    for (std::uint32_t t = e0; t <= ends.to; t += 4)
        ends.rows.push_back({t, t == e0 + 8 ? 700.0 : t + 4 > ends.to ? 800.0 : 20.0 + (t - e0) % 9});
    all.push_back({30, ends});
    const std::uint32_t t0 = at("2026-05-04 22:13:00");
    Case fast{"every 7 s beside one every 90 s", t0, t0 + 6 * 3600 - 1, 40, {}};
    Case slow{"every 90 s beside one every 7 s", t0, t0 + 6 * 3600 - 1, 40, {}};
    for (std::uint32_t s = 3; s < 6 * 3600; s += 7) fast.rows.push_back({t0 + s, double(s % 1000) / 10});
    for (std::uint32_t s = 0; s < 6 * 3600; s += 90) slow.rows.push_back({t0 + s, s == 9000 ? 800.0 : 12.5});
    all.push_back({1, fast});
    all.push_back({2, slow});
    return all;
}

TextRecord rowRecord(int sensor, std::uint32_t t, double v) {
    return {std::to_string(sensor),
            formatCivilSeconds(t),
            trendNumber(v),
            "0",
            "30.0",
            "1",
            "101.0",
            "2.0",
            "0x0001"};
}

// Inserts every case's rows through MeasurementDb, the two interleaved sensors by time as a poller
// would.
void insertCases(MeasurementDb& db, const std::vector<SummaryCase>& all) {
    std::vector<std::tuple<std::uint32_t, int, double>> pair;
    for (const SummaryCase& sc : all) {
        if (sc.sensor < 10) {
            for (const auto& [t, v] : sc.c.rows) pair.emplace_back(t, sc.sensor, v);
            continue;
        }
        for (const auto& [t, v] : sc.c.rows) ASSERT_EQ(db.insert(rowRecord(sc.sensor, t, v)), 0);
    }
    std::stable_sort(pair.begin(), pair.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    for (const auto& [t, sensor, v] : pair) ASSERT_EQ(db.insert(rowRecord(sensor, t, v)), 0);
}

// Every column of a read (to the times of first and last) against the brute force over the rows.
void expectColumns(const TrendResult& got, const std::vector<Row>& rows, std::uint32_t from, std::uint32_t to,
                   const std::string& where) {
    ASSERT_TRUE(got.ok) << got.error;
    const auto want = bruteForce(got.columns, rows);
    std::uint64_t inside = 0;
    for (const auto& [t, v] : rows) inside += t >= from && t <= to;
    EXPECT_EQ(got.rows, inside) << where;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const TrendColumn &x = got.columns[i], &y = want[i];
        ASSERT_EQ(x.count, y.count) << where << ", column " << i;
        if (!y.count) continue;
        ASSERT_EQ(
            std::vector<double>({x.min, x.max, x.first, x.last, double(x.firstTime), double(x.lastTime)}),
            std::vector<double>({y.min, y.max, y.first, y.last, double(y.firstTime), double(y.lastTime)}))
            << where << ", column " << i;
    }
}

// Reads each case at its own width and at others, over its period and a period cut inside minutes;
// and the two interleaved sensors together through readTrendSet, which reads the minutes cut by the
// column edges once for both (beside a sensor without rows).
void expectBruteForce(const std::string& path, const std::vector<SummaryCase>& all, const std::string& when) {
    for (const SummaryCase& sc : all) {
        const Case& c = sc.c;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> periods{{c.from, c.to}};
        if (c.to - c.from > 7200) periods.push_back({c.from + 1234, c.to - 4321});
        for (const auto& [from, to] : periods)
            for (const int columns : {c.columns, 1, 5, 97, 1000}) {
                TrendRequest r;
                r.sensor = sc.sensor;
                r.from = from;
                r.to = to;
                r.columns = columns;
                const TrendResult got = readTrend(path, r);
                ASSERT_EQ(got.columns.size(), std::size_t(columns));
                expectColumns(got, c.rows, from, to,
                              when + ": " + c.what + ", " + std::to_string(columns) + " columns from " +
                                  formatCivilSeconds(from));
            }
    }
    const Case &fast = all[all.size() - 2].c, &slow = all.back().c;
    for (const int columns : {40, 1000, 7}) {
        TrendSetRequest r;
        r.sensors = {1, 2, 99};
        r.from = fast.from + 1234;
        r.to = fast.to - 4321;
        r.columns = columns;
        const TrendSet set = readTrendSet(path, r);
        ASSERT_TRUE(set.ok) << set.error;
        ASSERT_EQ(set.results.size(), 3u);
        const std::string where = when + ", the pair together, " + std::to_string(columns) + " columns";
        expectColumns(set.results[0], fast.rows, *r.from, *r.to, where + ", every 7 s");
        expectColumns(set.results[1], slow.rows, *r.from, *r.to, where + ", every 90 s");
        expectColumns(set.results[2], {}, *r.from, *r.to, where + ", no rows");
    }
}

TEST(TrendSummary, ColumnsFromTheSummariesHoldWhatABruteForceFinds) {
    test::TempDir dir;
    const std::string path = dir.file(kDatabaseFileName);
    MeasurementDb db(path, nullptr, nullptr);
    ASSERT_EQ(db.open(), 0);
    const auto all = summaryCases();
    insertCases(db, all);
    ASSERT_TRUE(db.summariesComplete());
    expectBruteForce(path, all, "summaries kept by the inserts");

    // Whole hours and minutes do come from the summaries: a value changed behind the program's back
    // shows only in a column that cuts its minute, where the rows themselves are read.
    const std::uint32_t spike = cases()[0].from + 40005;  // sensor 10's spike of 900
    talvex::testing::RawDb(path).exec(
        "update SensorData set H2DG = '1' where SensorId = '10' and H2DG = '900'");
    TrendRequest r;
    r.sensor = 10;
    r.from = spike - 7200;
    r.to = spike + 7199;
    r.columns = 1;
    const TrendResult wide = readTrend(path, r);
    ASSERT_TRUE(wide.ok) << wide.error;
    EXPECT_EQ(wide.columns[0].max, 900) << "the hours are read from the summaries";
    EXPECT_EQ(wide.columns[0].min, 50);
    r.columns = 40;  // 6 minutes a column: aligned, no edge cuts a minute between the period's ends
    const TrendResult aligned = readTrend(path, r);
    ASSERT_TRUE(aligned.ok) << aligned.error;
    const auto spikeColumn =
        std::find_if(aligned.columns.begin(), aligned.columns.end(),
                     [&](const TrendColumn& c) { return c.start <= spike && spike < c.end; });
    ASSERT_NE(spikeColumn, aligned.columns.end());
    EXPECT_EQ(spikeColumn->max, 900) << "aligned columns take the minutes from the summaries";
    EXPECT_EQ(spikeColumn->start % 60, 0u);
    r.columns = 1;
    r.from = spike - 10;  // three rows, every 7 s
    r.to = spike + 10;
    const TrendResult cut = readTrend(path, r);
    ASSERT_TRUE(cut.ok) << cut.error;
    EXPECT_EQ(std::make_pair(cut.columns[0].min, cut.columns[0].max), std::make_pair(1.0, 50.0))
        << "a minute cut by the period is read from the rows";
}

// A file whose summaries are not complete (rows written before they came, or by another program
// since) is read from its rows; the start's background build brings them forward, and from then on
// the inserts keep them.
TEST(TrendSummary, UnfinishedSummariesFallBackToTheRowsUntilTheBuildCatchesUp) {
    test::TempDir dir;
    const std::string path = dir.file(kDatabaseFileName);
    auto all = summaryCases();
    {
        MeasurementDb old(path, nullptr, nullptr);
        old.setInlineIndexRows(-1);  // a large old file: neither indexes nor summaries at the open
        ASSERT_EQ(old.open(), 0);
        talvex::testing::RawDb raw(path);
        raw.exec("begin");
        for (const SummaryCase& sc : all)
            for (const auto& [t, v] : sc.c.rows) {
                const TextRecord rec = rowRecord(sc.sensor, t, v);
                raw.exec("insert into SensorData values('" + rec[0] + "','" + rec[1] + "','" + rec[2] +
                         "','0','30.0','1','101.0','2.0','0x0001')");
            }
        raw.exec("commit");
        EXPECT_FALSE(old.summariesComplete());
        expectBruteForce(path, all, "no index, no summaries");
        ASSERT_EQ(old.buildIndex(), 0);
        expectBruteForce(path, all, "indexed, no summaries");
        // An insert meanwhile leaves the summaries to the build.
        all.back().c.rows.push_back({all.back().c.to - 30, 77});
        ASSERT_EQ(old.insert(rowRecord(all.back().sensor, all.back().c.to - 30, 77)), 0);
        EXPECT_FALSE(old.summariesComplete());
        // A cancelled build stops before its first turn.
        old.interrupt();
        EXPECT_EQ(old.buildSummaries(), SQLITE_INTERRUPT);
        EXPECT_FALSE(old.summariesComplete());
    }
    {
        BackgroundIndexBuild build;
        build.start(path);
        ASSERT_TRUE(build.wait());
    }
    MeasurementDb db(path, nullptr, nullptr);
    ASSERT_TRUE(db.summariesComplete());
    expectBruteForce(path, all, "built in the background");
    // Another program appends: its rows are read, not the summaries, until the next start.
    {
        talvex::testing::RawDb raw(path);
        raw.exec("insert into SensorData values('2','" + formatCivilSeconds(all.back().c.from + 45) +
                 "','999','0','30.0','1','101.0','2.0','0x0001')");
    }
    all.back().c.rows.push_back({all.back().c.from + 45, 999});
    EXPECT_FALSE(db.summariesComplete());
    expectBruteForce(path, all, "appended by another program");
    ASSERT_EQ(db.buildSummaries(1000), 0);  // the next start's build, in small turns
    EXPECT_TRUE(db.summariesComplete());
    expectBruteForce(path, all, "caught up");
}

// The program's delete removes a sensor's summaries in its transaction and leaves the others
// complete; rows deleted by another program make the next build start the summaries over.
TEST(TrendSummary, DeletesKeepTheSummariesWithTheRows) {
    test::TempDir dir;
    const std::string path = dir.file(kDatabaseFileName);
    MeasurementDb db(path, nullptr, nullptr);
    ASSERT_EQ(db.open(), 0);
    auto all = summaryCases();
    insertCases(db, all);
    // Sensor 2 holds the table's last row: its delete moves the end the next insert must follow.
    ASSERT_EQ(db.insert(rowRecord(2, all.back().c.to, 3)), 0);
    all.back().c.rows.push_back({all.back().c.to, 3});
    long long removed = 0;
    ASSERT_EQ(db.deleteSensor("2", &removed), 0);
    EXPECT_EQ(removed, static_cast<long long>(all.back().c.rows.size()));
    EXPECT_TRUE(db.summariesComplete());
    talvex::testing::RawDb raw(path);
    EXPECT_EQ(raw.number("select count(*) from SensorMinutes where SensorId = '2'") +
                  raw.number("select count(*) from SensorHours where SensorId = '2'"),
              0);
    TrendRequest r;
    r.sensor = 2;
    const TrendResult gone = readTrend(path, r);
    EXPECT_TRUE(gone.ok && gone.columns.empty()) << gone.error;
    all.back().c.rows.clear();
    for (std::uint32_t s = 0; s < 3 * 3600; s += 600) {
        all.back().c.rows.push_back({all.back().c.from + s, double(s)});
        ASSERT_EQ(db.insert(rowRecord(2, all.back().c.from + s, double(s))), 0);
    }
    EXPECT_TRUE(db.summariesComplete());
    expectBruteForce(path, all, "after the program's delete");

    // Another program deletes rows in the middle: the next start sees the summaries count rows that
    // are gone and builds them again.
    const std::uint32_t cutFrom = all[0].c.from + 30000, cutTo = all[0].c.from + 50000;
    raw.exec("delete from SensorData where SensorId = '10' and Timestamp between '" +
             formatCivilSeconds(cutFrom) + "' and '" + formatCivilSeconds(cutTo) + "'");
    std::erase_if(all[0].c.rows, [&](const Row& row) { return row.first >= cutFrom && row.first <= cutTo; });
    {
        BackgroundIndexBuild build;
        build.start(path);
        ASSERT_TRUE(build.wait());
    }
    EXPECT_TRUE(db.summariesComplete());
    expectBruteForce(path, all, "rebuilt after another program's delete");
}

}  // namespace
}  // namespace talvex::acquisition
