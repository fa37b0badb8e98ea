// Comparing snapshots and writing blocks back: the import page's block table and writer for its ten
// blocks, the device parameters page's coefficient pair for pressure, oil type and moisture, so a
// restore sends exactly what those pages send (staged registers, commit code, acknowledgement read).
#include <algorithm>

#include "talvex/device/parameter_operations.hpp"
#include "talvex/language.hpp"
#include "talvex/production/import_record.hpp"
#include "talvex/sensor_registers.hpp"
#include "talvex/snapshot/snapshot.hpp"

namespace talvex::snapshot {
namespace {

using records::JsonValue;

bool sameValue(const JsonValue& a, const JsonValue& b) {
    if (a.isNumber() && b.isNumber()) {
        const auto x = a.asDouble(), y = b.asDouble();
        return x && y ? *x == *y : a.text() == b.text();
    }
    return a.kind() == b.kind() && a.text() == b.text();
}

const production::ImportBlock* importBlockOf(const Block& block) {
    for (const production::ImportBlock& b : production::importBlocks())
        if (b.commitCode == block.commitCode) return &b;
    return nullptr;
}

std::string pathOf(const Block& block, const Field& field) {
    return "blocks." + std::string(block.name) + "." + std::string(field.name);
}

// The block's values as the import page holds them: each text in its edit, named after the field.
production::ImportRecord recordOf(const Snapshot& file, const Block& block) {
    production::ImportRecord record;
    for (const Field& f : block.fields) {
        const int i = production::importFieldIndex(f.staged);
        record.texts[i] = file.value(block.name, f.name)->text();
        record.cells[i] = pathOf(block, f);
    }
    return record;
}

production::WriteOutcome writeOutcomeOf(std::optional<Outcome> o) {
    if (!o) return production::WriteOutcome::NotRun;
    switch (*o) {
        case Outcome::Done:
            return production::WriteOutcome::Done;
        case Outcome::Refused:
            return production::WriteOutcome::Refused;
        case Outcome::Cancelled:
            return production::WriteOutcome::Cancelled;
        default:
            return production::WriteOutcome::CommunicationFailure;
    }
}

}  // namespace

std::vector<Difference> compare(const Snapshot& a, const Snapshot& b) {
    std::vector<Difference> out;
    const auto text = [&out](std::string_view name, const std::string& x, const std::string& y) {
        if (x != y)
            out.push_back({"identity." + std::string(name), JsonValue::string(x), JsonValue::string(y)});
    };
    text("model", a.identity.model, b.identity.model);
    text("serial", a.identity.serial, b.identity.serial);
    text("core", a.identity.core, b.identity.core);
    text("board", a.identity.board, b.identity.board);
    text("firmware", a.identity.firmware, b.identity.firmware);
    if (a.identity.id != b.identity.id)
        out.push_back({"identity.id", JsonValue::number(std::to_string(a.identity.id)),
                       JsonValue::number(std::to_string(b.identity.id))});
    for (const Block& block : blocks())
        for (const Field& f : block.fields) {
            const JsonValue* x = a.value(block.name, f.name);
            const JsonValue* y = b.value(block.name, f.name);
            const JsonValue none;
            if (!sameValue(x ? *x : none, y ? *y : none))
                out.push_back(
                    {std::string(block.name) + "." + std::string(f.name), x ? *x : none, y ? *y : none});
        }
    return out;
}

std::string checkTarget(const Snapshot& file, const Identity& live) {
    if (file.identity.model != live.model)
        return GetTextWith("IDS_Snapshot_OtherModel", {file.identity.model, live.model});
    return {};
}

std::string chooseBlocks(std::string_view list, std::vector<const Block*>& out) {
    out.clear();
    std::vector<std::string_view> names;
    while (!list.empty()) {
        const auto comma = list.find(',');
        names.push_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    for (std::string_view name : names) {
        const Block* b = findBlock(name);
        if (!b) return GetTextWith("IDS_Snapshot_UnknownBlock", {name, restorableBlockList()});
        if (!b->restorable()) return GetTextWith("IDS_Snapshot_NotRestorable", {name, restorableBlockList()});
    }
    for (const Block& b : blocks())
        if (b.restorable() && (names.empty() || std::find(names.begin(), names.end(), b.name) != names.end()))
            out.push_back(&b);
    return {};
}

std::vector<const Block*> changedBlocks(const Snapshot& file, const Snapshot& live,
                                        std::span<const Block* const> chosen) {
    std::vector<const Block*> out;
    for (const Block* b : chosen)
        for (const Field& f : b->fields) {
            const JsonValue* x = file.value(b->name, f.name);
            const JsonValue* y = live.value(b->name, f.name);
            if (!x || !y || !sameValue(*x, *y)) {
                out.push_back(b);
                break;
            }
        }
    return out;
}

PlannedBlock planBlock(const Snapshot& file, const Block& block) {
    PlannedBlock plan;
    plan.block = &block;
    plan.commitCode = block.commitCode;
    for (const Field& f : block.fields) {
        const JsonValue* v = file.value(block.name, f.name);
        if (!v || v->isNull()) {
            plan.error = GetTextWith("IDS_Snapshot_NoValue", {pathOf(block, f)});
            return plan;
        }
    }
    if (const production::ImportBlock* ib = importBlockOf(block)) {
        production::PreparedBlock prepared = production::prepareBlock(*ib, recordOf(file, block));
        plan.writes = std::move(prepared.writes);
        plan.error = std::move(prepared.error);
        return plan;
    }
    const sensor::CommitCode& code = *sensor::findCommitCode(block.commitCode);
    std::vector<std::string> texts;
    for (const sensor::StagedValue& s : code.staged)
        for (const Field& f : block.fields)
            if (f.staged == s.name) texts.push_back(file.value(block.name, f.name)->text());
    device::Staged staged = device::stageCommit(code, texts);
    plan.writes = std::move(staged.writes);
    if (!staged.ok()) plan.error = "blocks." + std::string(block.name) + ": " + staged.error;
    return plan;
}

production::WriteOutcome restoreBlock(RegisterIo& io, Pacer& pacer, Prompter& prompter, int slave,
                                      const Snapshot& file, const Block& block) {
    const PlannedBlock plan = planBlock(file, block);
    if (!plan.ok()) {
        prompter.message(plan.error, Prompter::Icon::Warning);
        return production::WriteOutcome::NotRun;
    }
    if (const production::ImportBlock* ib = importBlockOf(block))
        return production::writeBlock(io, pacer, prompter, *ib, recordOf(file, block),
                                      production::WriteTargets{slave, false, {}}, true);
    const auto value = [&](std::size_t i) { return file.value(block.name, block.fields[i].name)->text(); };
    return writeOutcomeOf(
        device::runCoefficientPair(io, pacer, prompter, slave, block.commitCode, value(0), value(1)));
}

}  // namespace talvex::snapshot
