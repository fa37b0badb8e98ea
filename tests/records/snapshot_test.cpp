// Parameter snapshots against the simulated sensor on a pty (fake clock): what a snapshot holds, a
// file read back as it was written, one changed coefficient named alone and its block written back
// with exactly the import page's requests, and the files that are refused, each naming its field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "talvex/device/encodings.hpp"
#include "talvex/device/procedures.hpp"
#include "talvex/sensor_registers.hpp"
#include "talvex/snapshot/snapshot.hpp"
#include "talvex/testing/scripted_prompter.hpp"
#include "talvex/testing/sim_fixture.hpp"

namespace talvex::snapshot {
namespace {

namespace reg = sensor::reg;
using testing::ScriptedPrompter;

class SnapshotOnSim : public testing::SimFixture {
  protected:
    Snapshot takeNow() {
        ScriptedPrompter quiet;
        TakeResult r = take(io, pacer, quiet, 1, "2026-12-13T05:40:12Z");
        EXPECT_EQ(r.outcome, Outcome::Done) << r.failedAt;
        // A read that went well tells nothing (the option read's own "read succeeded" is not passed on).
        EXPECT_TRUE(quiet.messages.empty()) << quiet.messages.front();
        return r.snapshot;
    }
    // A commit as another program would make it, to change the sensor behind the snapshot's back.
    void commit(std::uint16_t code, std::vector<double> values) {
        const sensor::CommitCode& c = *sensor::findCommitCode(code);
        const device::Staged staged = device::stageCommit(c, values);
        ASSERT_TRUE(staged.ok()) << staged.error;
        ASSERT_EQ(device::commitCoefficients(io, pacer, 1, c, staged.writes).outcome, Outcome::Done);
    }
};

std::string text(const Snapshot& s, std::string_view block, std::string_view field) {
    const records::JsonValue* v = s.value(block, field);
    return v ? (v->isNull() ? "null" : v->text()) : "(missing)";
}

TEST_F(SnapshotOnSim, HoldsEverySettingAsTheSensorShowsItAndReadsBackAsWritten) {
    const Snapshot s = takeNow();
    EXPECT_EQ(s.identity.model, "M-KA");
    EXPECT_EQ(s.identity.firmware, "V2.6.0");
    EXPECT_EQ(s.identity.board, "PCB-001");
    EXPECT_EQ(s.identity.id, 1);
    // Register fields whole (the page's box shows 4.0), items as the sensor renders them.
    EXPECT_EQ(text(s, "parameters", "analog_low"), "4.00");
    EXPECT_EQ(text(s, "parameters", "range_high"), "2000");
    EXPECT_EQ(text(s, "parameters", "alarm_roc"), "50");
    EXPECT_EQ(text(s, "parameters", "alarm_oil_temp"), "90.00");
    EXPECT_EQ(text(s, "options", "group_1"), "9");
    EXPECT_EQ(text(s, "equation", "pd_date"), "2026-12-01");
    EXPECT_EQ(text(s, "equation", "p1"), "100.000");
    EXPECT_EQ(text(s, "core-temperature", "core_batch"), "2401");
    EXPECT_EQ(text(s, "pressure", "refpr_value"), "101.325");
    EXPECT_EQ(text(s, "texts", "resistance_20c"), "107.79");
    for (const Block& b : blocks())
        for (const Field& f : b.fields)
            EXPECT_NE(s.value(b.name, f.name), nullptr) << b.name << "." << f.name;

    const Loaded back = parseSnapshot(toJson(s));
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_TRUE(compare(s, *back.snapshot).empty());
    EXPECT_EQ(toJson(*back.snapshot), toJson(s));
    EXPECT_EQ(back.snapshot->taken, "2026-12-13T05:40:12Z");
    // Reading sends no write but the requests of text items (254) and option groups (160).
    for (const auto& w : bus->writeLog(1))
        EXPECT_TRUE(w.address == reg::kTextItem || w.address == reg::kCommand) << w.address;
}

TEST_F(SnapshotOnSim, AChangedCoefficientIsNamedAloneAndOnlyItsBlockIsWrittenBack) {
    struct Case {
        const char* block;
        std::uint16_t code;
        std::vector<double> values;
        const char* field;
        const char* was;
        const char* now;
    };
    // One block of the import page (its writer) and one of the device page's pairs (that page's).
    const Case cases[] = {
        {"fine-adjustment",
         sensor::commit::kFineAdjustCoefficients,
         {0.125, 0, 0},
         "adj_50c",
         "0.0000",
         "0.125"},
        {"oil-type", sensor::commit::kOilGas, {1.5, 0}, "oiltype_ka", "0.05", "1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const Snapshot before = takeNow();
        commit(c.code, c.values);
        const Snapshot after = takeNow();

        const std::vector<Difference> d = compare(before, after);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].field, std::string(c.block) + "." + c.field);
        EXPECT_EQ(d[0].a.text(), c.was);
        EXPECT_EQ(d[0].b.text(), c.now);

        std::vector<const Block*> all;
        ASSERT_EQ(chooseBlocks("", all), "");
        const std::vector<const Block*> changed = changedBlocks(before, after, all);
        ASSERT_EQ(changed.size(), 1u);
        ASSERT_EQ(changed[0]->name, c.block);

        // Exactly the staged registers one by one, then the commit code; confirmed once.
        const PlannedBlock plan = planBlock(before, *changed[0]);
        ASSERT_TRUE(plan.ok()) << plan.error;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> expected;
        for (const auto& w : plan.writes) expected.emplace_back(w.address, w.value);
        expected.emplace_back(reg::kCommit, c.code);
        ASSERT_TRUE(bus->clearWriteLog(1));
        ScriptedPrompter yes;
        yes.answers = {true};
        EXPECT_EQ(restoreBlock(io, pacer, yes, 1, before, *changed[0]), production::WriteOutcome::Done);
        EXPECT_EQ(yes.questions.size(), 1u);
        std::vector<std::pair<std::uint16_t, std::uint16_t>> sent;
        for (const auto& w : bus->writeLog(1)) {
            ASSERT_EQ(w.values.size(), 1u);
            sent.emplace_back(w.address, w.values[0]);
        }
        EXPECT_EQ(sent, expected);
        EXPECT_TRUE(compare(before, takeNow()).empty());
    }
}

TEST_F(SnapshotOnSim, ASnapshotOfAnotherModelIsRefusedNamingTheModel) {
    Snapshot s = takeNow();
    Identity live;
    ASSERT_EQ(readIdentity(io, pacer, 1, live), Outcome::Done);
    EXPECT_EQ(checkTarget(s, live), "");
    s.identity.model = "M-KB";
    const std::string refused = checkTarget(s, live);
    EXPECT_NE(refused.find("identity.model"), std::string::npos) << refused;
    EXPECT_NE(refused.find("M-KB"), std::string::npos) << refused;
}

// A whole, valid snapshot made without a sensor: every field with a value its registers hold.
std::string validFile() {
    Snapshot s;
    s.taken = "2026-12-13T05:40:12Z";
    s.identity = {"M-KA", "D202600001", "C240037", "PCB-001", "V2.6.0", 1};
    for (const Block& b : blocks()) {
        records::JsonValue fields = records::JsonValue::object();
        for (const Field& f : b.fields) {
            if (f.kind == ValueKind::Text)
                fields.add(std::string(f.name),
                           records::JsonValue::string(f.name == "pd_date" ? "2026-12-01" : ""));
            else
                fields.add(std::string(f.name),
                           records::JsonValue::number(f.kind == ValueKind::Integer ? "0" : "0.0"));
        }
        s.blocks.add(std::string(b.name), std::move(fields));
    }
    return toJson(s);
}

TEST(SnapshotFile, ATruncatedNewerOrHandEditedFileIsRefusedNamingTheField) {
    const std::string good = validFile();
    ASSERT_TRUE(parseSnapshot(good).ok()) << parseSnapshot(good).error;
    struct Case {
        const char* what;
        std::string from, to;  // one edit of the good file
        const char* names;     // what the refusal must name
    };
    const Case cases[] = {
        {"another format", "\"talvex-snapshot\"", "\"other-format\"", "other-format"},
        {"a newer version", "\"version\": 1", "\"version\": 2", "version 2"},
        {"a wrong type", "\"a1\": 0.0", "\"a1\": \"0.0\"", "blocks.equation.a1"},
        {"an unknown field", "\"a1\": 0.0", "\"a1\": 0.0, \"a9\": 1", "blocks.equation.a9"},
        {"a missing field", "\"a1\": 0.0,\n", "", "blocks.equation.a1"},
        {"an unknown block", "\"blocks\": {", "\"blocks\": {\"extra\": {},", "blocks.extra"},
        {"a coefficient out of range", "\"adj_50c\": 0.0", "\"adj_50c\": 300000",
         "blocks.fine-adjustment.adj_50c"},
        {"an analog output out of range", "\"analog_low\": 0.0", "\"analog_low\": 700",
         "blocks.parameters.analog_low"},
        {"a fraction for a whole number", "\"range_low\": 0", "\"range_low\": 1.5",
         "blocks.parameters.range_low"},
        {"bits that are no option", "\"group_3\": 0", "\"group_3\": 255", "blocks.options.group_3"},
        {"no such day", "\"2026-12-01\"", "\"2026-02-30\"", "blocks.equation.pd_date"},
        {"an identity text as a number", "\"model\": \"M-KA\"", "\"model\": 5", "identity.model"},
        {"a signer over 20 bytes", "\"signer\": \"\"", "\"signer\": \"abcdefghijklmnopqrstuvwxyz\"",
         "blocks.texts.signer"},
        {"no identity", "\"identity\"", "\"identities\"", "identities"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string edited = good;
        const auto at = edited.find(c.from);
        ASSERT_NE(at, std::string::npos);
        edited.replace(at, c.from.size(), c.to);
        const Loaded l = parseSnapshot(edited);
        EXPECT_FALSE(l.ok());
        EXPECT_NE(l.error.find(c.names), std::string::npos) << l.error;
    }
    // Cut anywhere, the file is no longer JSON: refused with where it ends.
    for (const std::size_t cut : {good.size() / 3, good.size() / 2, good.size() - 3}) {
        const Loaded l = parseSnapshot(good.substr(0, cut));
        EXPECT_FALSE(l.ok());
        EXPECT_NE(l.error.find("line "), std::string::npos) << l.error;
    }
}

TEST(SnapshotFile, ANumberTheSensorShowsIsKeptAsWrittenOrWhole) {
    const struct {
        const char* shown;
        const char* kept;  // "null": no number
    } cases[] = {{"100.000", "100.000"},
                 {"-0.000000001", "-0.000000001"},
                 {" 2401 ", "2401"},
                 {"+1.5", "1.5"},
                 {"1.", "1"},
                 {"abc", "null"},
                 {"", "null"}};
    for (const auto& c : cases) {
        const records::JsonValue v = numberFromSensor(c.shown);
        EXPECT_EQ(v.isNull() ? std::string("null") : v.text(), c.kept) << c.shown;
    }
}

}  // namespace
}  // namespace talvex::snapshot
