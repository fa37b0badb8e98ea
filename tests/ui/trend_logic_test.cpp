// The trend view's Qt-free rules: time ticks from seconds to years, value ticks, and the viewport's
// limits (never outside the stored period, never under the shortest span).
#include <gtest/gtest.h>

#include "talvex/acquisition/measurement.hpp"
#include "talvex/ui/logic/trend_viewport.hpp"

namespace talvex::ui {
namespace {

double at(const char* text) {
    return *acquisition::civilSeconds(text);
}

TEST(TrendTicks, StepsFromSecondsToYearsOnTheCalendar) {
    struct Case {
        const char *from, *to;
        const char* firstLabel;  // the first tick's label
    } cases[] = {
        {"2026-03-01 10:00:03", "2026-03-01 10:01:00", "10:00:10"},  // seconds
        {"2026-03-01 10:07:00", "2026-03-01 13:00:00", "10:15"},     // minutes
        {"2026-03-01 10:00:00", "2026-03-20 00:00:00", "03-03"},     // days
        {"2021-05-17 00:00:00", "2026-03-01 00:00:00", "2021-07"},   // half years
    };
    for (const Case& c : cases) {
        const auto ticks = trendTimeTicks(at(c.from), at(c.to), 900);
        ASSERT_GE(ticks.size(), 3u) << c.from;
        EXPECT_LE(ticks.size(), 20u) << c.from;
        EXPECT_EQ(ticks.front().label, c.firstLabel) << c.from;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_GE(ticks[i].time, at(c.from));
            EXPECT_LE(ticks[i].time, at(c.to));
            if (i) {
                EXPECT_GT(ticks[i].time, ticks[i - 1].time);
            }
        }
    }
    // Decades of history still give a handful of year ticks, not one per year.
    const auto decades = trendTimeTicks(at("1971-01-01 00:00:00"), at("2026-01-01 00:00:00"), 600);
    EXPECT_LE(decades.size(), 12u);
    EXPECT_GE(decades.size(), 3u);
}

TEST(TrendTicks, ValueTicksAreRoundSteps) {
    EXPECT_EQ(trendValueTicks(0.3, 9.7, 5), (std::vector<double>{2, 4, 6, 8}));
    EXPECT_EQ(trendValueTicks(-1, 1, 4), (std::vector<double>{-1, -0.5, 0, 0.5, 1}));
    EXPECT_TRUE(trendValueTicks(5, 5, 4).empty());
}

TEST(TrendViewportLimits, ZoomAndPanStayInsideTheStoredPeriod) {
    TrendViewport v;
    v.setWhole(1000, 101000);
    v.zoomAt(0.5, 0.5);
    EXPECT_EQ(v.from(), 26000);
    EXPECT_EQ(v.to(), 76000);
    v.panBy(10);  // far past the end
    EXPECT_EQ(v.to(), 101000);
    EXPECT_EQ(v.span(), 50000);
    v.zoomAt(1, 1e-9);  // below the shortest span
    EXPECT_EQ(v.span(), TrendViewport::kMinSpan);
    EXPECT_EQ(v.to(), 101000);
    v.zoomAt(0, 1e9);  // past the whole period
    EXPECT_EQ(v.from(), 1000);
    EXPECT_EQ(v.to(), 101000);
    v.zoomTo(60000, 50000);  // a band drawn right to left
    EXPECT_EQ(v.from(), 50000);
    EXPECT_EQ(v.to(), 60000);
    v.showWhole();
    EXPECT_EQ(v.from(), 1000);
    // One stored time still has a period to show.
    v.setWhole(5000, 5000);
    EXPECT_EQ(v.span(), TrendViewport::kMinSpan);
}

}  // namespace
}  // namespace talvex::ui
