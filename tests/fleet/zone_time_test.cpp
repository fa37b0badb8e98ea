// Local Timestamp texts to instants in the gateway's zone, through the changes of summer time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>

#include "talvex/fleet/zone_time.hpp"

namespace talvex::fleet {
namespace {

class ZoneTime : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
    }
    void TearDown() override {
        ::unsetenv("TZ");
        ::tzset();
    }
};

// In Berlin summer time ends on 2026-10-25 at 03:00 CEST (01:00 UTC): 02:00..02:59 come twice.
TEST_F(ZoneTime, TheRepeatedHourIsReadInRecordOrderPerSensor) {
    ZoneClock clock;
    struct Case {
        int sensor;
        const char* local;
        const char* utc;
    };
    const Case cases[] = {
        {1, "2026-10-25 01:59:00", "2026-10-24 23:59:00+00"},
        {1, "2026-10-25 02:00:00", "2026-10-25 00:00:00+00"},  // first pass: summer time
        {2, "2026-10-25 02:10:00", "2026-10-25 00:10:00+00"},
        {1, "2026-10-25 02:59:30", "2026-10-25 00:59:30+00"},
        {1, "2026-10-25 02:00:10", "2026-10-25 01:00:10+00"},  // back behind the last record: standard time
        {2, "2026-10-25 02:05:00", "2026-10-25 01:05:00+00"},  // sensor 2 passed 02:10 already
        {1, "2026-10-25 02:30:00", "2026-10-25 01:30:00+00"},
        {1, "2026-10-25 03:00:00", "2026-10-25 02:00:00+00"},
        {3, "2026-10-25 02:30:00", "2026-10-25 00:30:00+00"},  // a sensor's first record: the earlier one
    };
    for (const Case& c : cases) {
        const auto t = clock.toUtc(c.sensor, c.local);
        ASSERT_TRUE(t) << c.local;
        EXPECT_EQ(formatUtc(*t), c.utc) << "sensor " << c.sensor << " at " << c.local;
    }
}

TEST_F(ZoneTime, AClockRestoredInsideTheHourChoosesAsBefore) {
    ZoneClock first;
    ASSERT_TRUE(first.toUtc(1, "2026-10-25 02:40:00"));
    ZoneClock again;
    again.loadState(first.saveState());
    EXPECT_EQ(formatUtc(*again.toUtc(1, "2026-10-25 02:20:00")), "2026-10-25 01:20:00+00");
    ZoneClock fresh;  // without the state the second pass would be taken for the first
    EXPECT_EQ(formatUtc(*fresh.toUtc(1, "2026-10-25 02:20:00")), "2026-10-25 00:20:00+00");
}

TEST_F(ZoneTime, SkippedTimesAndTextsThatAreNoTime) {
    ZoneClock clock;
    // 2026-03-29 02:30 does not exist in Berlin: read with the offset before the change.
    EXPECT_EQ(formatUtc(*clock.toUtc(1, "2026-03-29 02:30:00")), "2026-03-29 01:30:00+00");
    EXPECT_EQ(formatUtc(*clock.toUtc(1, "2026-07-01 12:00:00")), "2026-07-01 10:00:00+00");
    for (const char* bad : {"", "2026-13-01 00:00:00", "yesterday", "2026-07-01"})
        EXPECT_FALSE(clock.toUtc(1, bad)) << bad;
}

// The clock looks offsets up once per local hour; walking forward through a year it must name the
// instants the zone itself names, also where a change falls inside an hour (Lord Howe moves by half an
// hour at 02:00, so 01:30..01:59 come twice).
TEST_F(ZoneTime, TheHourlyLookupAgreesWithTheZoneAllYear) {
    for (const char* zone : {"Europe/Berlin", "Australia/Lord_Howe", "America/St_Johns"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        ZoneClock clock;
        const std::time_t from = 1767225600;  // 2026-01-01 00:00 as civil seconds
        for (std::time_t c = from; c < from + 366 * 86400; c += 7 * 60 + 13) {
            std::tm wall{};
            gmtime_r(&c, &wall);
            char text[32];
            std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &wall);
            const auto expected = localCandidates(text);
            const auto got = clock.toUtc(1, text);
            ASSERT_EQ(expected.has_value(), got.has_value()) << zone << " " << text;
            if (got) {
                ASSERT_EQ(*got, expected->earlier) << zone << " " << text;
            }
        }
    }
}

}  // namespace
}  // namespace talvex::fleet
