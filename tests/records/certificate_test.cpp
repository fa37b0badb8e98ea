// Which journal entries a certificate is made of: the sensor's last calibration (or that of a day),
// the points of its run, its result, and every entry of its session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "talvex/records/certificate.hpp"

namespace talvex::records {
namespace {

JournalEntry entry(long long id, int sensor, std::string session, std::string time, std::string details,
                   Outcome outcome = Outcome::Done) {
    JournalEntry e;
    e.id = id;
    e.sensorId = sensor;
    e.session = std::move(session);
    e.time = std::move(time);
    e.details = std::move(details);
    e.outcome = outcome;
    e.serial = "D" + std::to_string(sensor);
    e.operation = e.details == "{}" ? "parameters" : "calibration";
    return e;
}

std::string point(int n, const char* reference, const char* found) {
    return R"({"calibration":"gas-phase","points":[{"point":)" + std::to_string(n) + R"(,"reference":")" +
           reference + R"(","unit":"PPM","as_found":")" + found + R"("}],"flow_ml_min":50})";
}

TEST(Certificate, TakesTheLastRunOfTheSessionWithItsPointsResultAndEntries) {
    const std::vector<JournalEntry> journal = {
        entry(1, 1, "s1", "2026-12-01 09:00:00", point(1, "500", "480")),
        entry(2, 1, "s2", "2026-12-02 09:00:00", "{}"),
        entry(3, 2, "s2", "2026-12-02 09:01:00", point(1, "500", "10")),
        entry(4, 1, "s2", "2026-12-02 09:02:00", point(1, "400", "390"), Outcome::Refused),
        entry(5, 1, "s2", "2026-12-02 09:10:00", point(1, "500", "470")),  // the run starts again
        entry(6, 1, "s2", "2026-12-02 09:20:00", point(2, "1000", "950")),
        entry(7, 1, "s2", "2026-12-02 09:30:00", "{}"),
    };
    std::string error;
    auto c = certificateFor(journal, 1, "LAST", error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->type, "gas-phase");
    ASSERT_EQ(c->points.size(), 2u);
    EXPECT_EQ(c->points[0].reference, "500");
    EXPECT_EQ(c->points[0].asFound, "470");
    EXPECT_EQ(c->points[1].point, 2);
    EXPECT_EQ(c->points[1].asFound, "950");
    EXPECT_EQ(c->outcome, Outcome::Done);
    EXPECT_EQ(c->flowMlMin, 50);
    EXPECT_EQ(c->time, "2026-12-02 09:20:00");
    std::vector<long long> ids;
    for (const JournalEntry& e : c->entries) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<long long>{2, 4, 5, 6, 7}));  // sensor 1's entries of session s2

    c = certificateFor(journal, 1, "2026-12-01", error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->points.size(), 1u);
    EXPECT_EQ(c->points[0].asFound, "480");

    // A failed second point fails the run.
    std::vector<JournalEntry> failed = journal;
    failed[5].outcome = Outcome::CommunicationFailure;
    c = certificateFor(failed, 1, "LAST", error);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->outcome, Outcome::CommunicationFailure);

    EXPECT_FALSE(certificateFor(journal, 3, "LAST", error));
    EXPECT_EQ(error, "no calibration of sensor 3 in the journal");
    EXPECT_FALSE(certificateFor(journal, 1, "2026-12-03", error));
    EXPECT_EQ(error, "no calibration of sensor 1 on 2026-12-03");
}

TEST(Certificate, ItsPageEscapesWhatTheSensorAndOperatorWrote) {
    std::vector<JournalEntry> journal = {entry(1, 1, "s", "2026-12-01 09:00:00", point(1, "500", "480"))};
    journal[0].model = "M<b>1</b>";
    journal[0].operatorName = "A & B";
    std::string error;
    const auto c = certificateFor(journal, 1, "LAST", error);
    ASSERT_TRUE(c);
    const std::string html = certificateHtml(*c, [](std::string_view key) { return std::string(key); });
    EXPECT_NE(html.find("M&lt;b&gt;1&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(html.find("A &amp; B"), std::string::npos);
    EXPECT_NE(html.find("500 PPM"), std::string::npos);
    EXPECT_EQ(html.find("<b>1</b>"), std::string::npos);
}

}  // namespace
}  // namespace talvex::records
