// Times what the trend window asks of SensorDB.db: the first draw (the sensors' joint stored period,
// ends and columns), then redraws at zooms from a tenth to a ten-thousandth of it and pans, each a
// column per pixel. Prints one line per step with the milliseconds and the process's peak memory, so a
// run shows whether memory grows with the rows read. trend_compare.sh runs it beside the sqlite3 tool.
// A file whose per-minute and per-hour summaries are not complete gets them first from
// MeasurementDb::buildSummaries, the build the program's start runs in the background; its time is
// printed.
//   trend_tool DB SENSORS COLUMNS        (SENSORS: "1" or "1-8")
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "talvex/acquisition/measurement_db.hpp"
#include "talvex/acquisition/trend.hpp"
#include "talvex/sensor_id_list.hpp"

using namespace talvex::acquisition;

namespace {

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: trend_tool DB SENSORS COLUMNS\n");
        return 2;
    }
    const std::string db = argv[1];
    {
        MeasurementDb file(db, nullptr, nullptr);
        file.setInlineIndexRows(0);  // a large file's indexes and summaries: below, timed
        if (file.open() != 0) {
            std::fprintf(stderr, "trend_tool: %s\n", file.lastError().c_str());
            return 1;
        }
        if (!file.hasIndex() || !file.hasTimeIndex()) file.buildIndex();
        if (!file.summariesComplete()) {
            const auto t0 = std::chrono::steady_clock::now();
            const int rc = file.buildSummaries();
            std::printf("summaries built by MeasurementDb::buildSummaries (rc %d): %.1f ms, peak %ld kB\n",
                        rc, ms(t0), peakKb());
        }
    }
    const auto ids = talvex::sensor::parseSensorIdList(argv[2]);
    if (!ids.ok()) return 2;
    TrendSetRequest r;
    r.sensors = ids.ids;
    r.columns = std::stoi(argv[3]);
    std::printf("start: peak %ld kB\n", peakKb());

    auto t0 = std::chrono::steady_clock::now();
    const TrendSet whole = readTrendSet(db, r);
    const double first = ms(t0);
    if (!whole.ok || !whole.stored) {
        std::fprintf(stderr, "trend_tool: %s\n", whole.ok ? "no rows" : whole.error.c_str());
        return 1;
    }
    std::uint64_t rows = 0;
    for (const auto& s : whole.results) rows += s.rows;
    std::printf("first draw (whole period %s .. %s, %llu rows): %.1f ms, peak %ld kB\n",
                formatCivilSeconds(whole.from).c_str(), formatCivilSeconds(whole.to).c_str(),
                static_cast<unsigned long long>(rows), first, peakKb());

    // Redraws: the whole period again (the window's Home), then zooms around the middle, then pans.
    const double span = double(whole.to) - double(whole.from), middle = (double(whole.from) + whole.to) / 2;
    double worst = 0;
    const auto redraw = [&](const char* what, double from, double to) {
        TrendSetRequest z = r;
        z.from = std::uint32_t(from);
        z.to = std::uint32_t(to);
        const auto t = std::chrono::steady_clock::now();
        const TrendSet s = readTrendSet(db, z);
        const double took = ms(t);
        std::uint64_t n = 0;
        for (const auto& x : s.results) n += x.rows;
        worst = std::max(worst, took);
        std::printf("redraw %-22s %10llu rows: %8.1f ms, peak %ld kB\n", what,
                    static_cast<unsigned long long>(n), took, peakKb());
    };
    redraw("whole period", whole.from, whole.to);
    for (const double f : {10.0, 100.0, 1000.0, 10000.0}) {
        char what[32];
        std::snprintf(what, sizeof what, "zoom 1/%g", f);
        redraw(what, middle - span / f / 2, middle + span / f / 2);
    }
    for (int i = 1; i <= 3; ++i) {
        char what[32];
        std::snprintf(what, sizeof what, "pan %d at zoom 1/100", i);
        const double from = middle - span / 200 + i * span / 1000;
        redraw(what, from, from + span / 100);
    }
    std::printf("worst redraw: %.1f ms\n", worst);
    return 0;
}
