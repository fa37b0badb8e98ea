// The snapshot file: written as indented JSON, read back strictly. A file is refused whole, naming
// the first field that is wrong, before anything could be sent from it: a truncated or hand-edited
// snapshot must never reach a sensor half understood.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "talvex/device/option_operations.hpp"
#include "talvex/json.hpp"
#include "talvex/language.hpp"
#include "talvex/production/import_record.hpp"
#include "talvex/sensor_registers.hpp"
#include "talvex/snapshot/snapshot.hpp"

namespace talvex::snapshot {

using records::JsonValue;

bool isJsonNumber(std::string_view t) {
    std::size_t i = 0;
    const auto digit = [&t](std::size_t at) { return at < t.size() && t[at] >= '0' && t[at] <= '9'; };
    if (i < t.size() && t[i] == '-') ++i;
    if (!digit(i)) return false;
    if (t[i] == '0')
        ++i;
    else
        while (digit(i)) ++i;
    if (i < t.size() && t[i] == '.') {
        if (!digit(++i)) return false;
        while (digit(i)) ++i;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    return i == t.size();
}

JsonValue numberFromSensor(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (isJsonNumber(text)) return JsonValue::number(std::string(text));
    const auto v = device::parseDecimal("", text);
    if (!v) return {};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", *v);
    return JsonValue::number(buf);
}

namespace {

void pretty(const JsonValue& v, int indent, std::string& out) {
    if (!v.isObject() || v.members().empty()) {
        out += v.isObject() ? "{}" : v.dump();
        return;
    }
    out += "{\n";
    const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
    for (std::size_t i = 0; i < v.members().size(); ++i) {
        const auto& [key, child] = v.members()[i];
        out += pad + json::quote(key) + ": ";
        pretty(child, indent + 2, out);
        out += i + 1 < v.members().size() ? ",\n" : "\n";
    }
    out += std::string(static_cast<std::size_t>(indent), ' ') + "}";
}

std::string typeText(ValueKind kind) {
    switch (kind) {
        case ValueKind::Integer:
            return GetText("IDS_Snapshot_TypeInteger");
        case ValueKind::Number:
            return GetText("IDS_Snapshot_TypeNumber");
        default:
            return GetText("IDS_Snapshot_TypeText");
    }
}

// Checks as the file is read; the first refusal is kept.
class Checker {
  public:
    bool failed() const { return !error.empty(); }
    bool refuse(std::string text) {
        if (error.empty()) error = std::move(text);
        return false;
    }
    bool wrongType(const std::string& path, const std::string& what) {
        return refuse(GetTextWith("IDS_Snapshot_WrongType", {path, what}));
    }
    // The object at path holds exactly these keys.
    bool exactKeys(const JsonValue& object, const std::string& path, std::span<const std::string_view> keys) {
        for (const auto& [key, value] : object.members()) {
            bool known = false;
            for (std::string_view k : keys) known = known || k == key;
            if (!known) return refuse(GetTextWith("IDS_Snapshot_Unknown", {join(path, key)}));
        }
        for (std::string_view k : keys)
            if (!object.find(k)) return refuse(GetTextWith("IDS_Snapshot_Missing", {join(path, k)}));
        return true;
    }
    static std::string join(const std::string& path, std::string_view key) {
        return path.empty() ? std::string(key) : path + "." + std::string(key);
    }
    std::string error;
};

const sensor::StagedValue* stagedOf(const Block& block, const Field& field) {
    for (const sensor::StagedValue& s : sensor::findCommitCode(block.commitCode)->staged)
        if (s.name == field.staged) return &s;
    return nullptr;
}

// A value's type, then whether its registers can hold it.
bool checkValue(Checker& c, const Block& block, const Field& field, const JsonValue& v,
                const std::string& path) {
    const bool nullable = field.kind == ValueKind::Number && block.source != BlockSource::Parameters;
    if (v.isNull() && nullable) return true;
    if (field.kind == ValueKind::Text) {
        if (!v.isString()) return c.wrongType(path, typeText(field.kind));
    } else if (!v.isNumber() || !v.asDouble()) {
        return c.wrongType(path, typeText(field.kind));
    } else if (field.kind == ValueKind::Integer && !v.asInteger()) {
        return c.wrongType(path, typeText(field.kind));
    }
    device::Encoded e;
    switch (block.source) {
        case BlockSource::Parameters: {
            if (field.name == "range_low" || field.name == "range_high")
                e = device::encodeU32(path, *v.asInteger());
            else if (field.name == "alarm_h2" || field.name == "alarm_roc")
                e = device::encodeS32(path, *v.asInteger());
            else
                e = device::encodeU16x100(path, *v.asDouble());
            break;
        }
        case BlockSource::Options: {
            const int group = field.name.back() - '0';
            const long long bits = *v.asInteger();
            if (bits < 0 || bits > 0xFF || (bits & ~static_cast<long long>(device::optionMask(group))) != 0)
                return c.refuse(GetTextWith("IDS_Snapshot_BadOptionBits", {path, v.text()}));
            return true;
        }
        case BlockSource::Texts:
            e = field.kind == ValueKind::Text
                    ? device::encodeText20(path, v.text())
                    : device::encodeNumber(sensor::Encoding::S64x1e9, path, *v.asDouble());
            break;
        case BlockSource::Coefficients: {
            if (field.kind == ValueKind::Text) return true;  // the PD date: checked with its block
            e = device::encodeText(stagedOf(block, field)->encoding, path, v.text());
            break;
        }
    }
    return e.ok() || c.refuse(e.error);
}

// The import page's own check of a whole block (the PD date is a date, every value fits).
bool checkImportBlock(Checker& c, const Snapshot& s, const Block& block) {
    for (const Field& f : block.fields)
        if (s.value(block.name, f.name)->isNull()) return true;  // refused only if it is written back
    const PlannedBlock plan = planBlock(s, block);
    return plan.ok() || c.refuse(plan.error);
}

}  // namespace

std::string toJson(const Snapshot& s) {
    JsonValue identity = JsonValue::object();
    identity.add("model", JsonValue::string(s.identity.model));
    identity.add("serial", JsonValue::string(s.identity.serial));
    identity.add("core", JsonValue::string(s.identity.core));
    identity.add("board", JsonValue::string(s.identity.board));
    identity.add("firmware", JsonValue::string(s.identity.firmware));
    identity.add("id", JsonValue::number(std::to_string(s.identity.id)));
    JsonValue doc = JsonValue::object();
    doc.add("format", JsonValue::string(std::string(kFormat)));
    doc.add("version", JsonValue::number(std::to_string(kVersion)));
    doc.add("taken", JsonValue::string(s.taken));
    doc.add("identity", std::move(identity));
    doc.add("blocks", s.blocks);
    std::string out;
    pretty(doc, 0, out);
    return out + "\n";
}

Loaded parseSnapshot(std::string_view text) {
    Loaded loaded;
    const records::JsonParse parsed = records::parseJson(text);
    if (!parsed.value) {
        loaded.error = GetTextWith("IDS_Snapshot_NotJson", {parsed.error});
        return loaded;
    }
    const JsonValue& doc = *parsed.value;
    Checker c;
    const auto done = [&]() {
        loaded.error = c.error;
        return loaded;
    };
    if (!doc.isObject()) {
        c.wrongType("", GetText("IDS_Snapshot_TypeObject"));
        loaded.error = GetTextWith("IDS_Snapshot_NotJson", {c.error});
        return loaded;
    }
    // Format and version first: a later version may lay out everything else differently.
    const JsonValue* format = doc.find("format");
    if (!format) return c.refuse(GetTextWith("IDS_Snapshot_Missing", {"format"})), done();
    if (!format->isString() || format->text() != kFormat)
        return c.refuse(GetTextWith("IDS_Snapshot_NotSnapshot",
                                    {format->isString() ? format->text() : format->dump()})),
               done();
    const JsonValue* version = doc.find("version");
    if (!version) return c.refuse(GetTextWith("IDS_Snapshot_Missing", {"version"})), done();
    const auto v = version->asInteger();
    if (v && *v > kVersion)
        return c.refuse(GetTextWith("IDS_Snapshot_Newer", {version->text(), std::to_string(kVersion)})),
               done();
    if (!v || *v < 1)
        return c.refuse(GetTextWith("IDS_Snapshot_BadVersion", {std::to_string(kVersion)})), done();

    static constexpr std::string_view kTop[] = {"format", "version", "taken", "identity", "blocks"};
    if (!c.exactKeys(doc, "", kTop)) return done();
    Snapshot s;
    const JsonValue& taken = *doc.find("taken");
    if (!taken.isString()) return c.wrongType("taken", GetText("IDS_Snapshot_TypeText")), done();
    s.taken = taken.text();

    const JsonValue& identity = *doc.find("identity");
    if (!identity.isObject()) return c.wrongType("identity", GetText("IDS_Snapshot_TypeObject")), done();
    static constexpr std::string_view kIdentity[] = {"model", "serial", "core", "board", "firmware", "id"};
    if (!c.exactKeys(identity, "identity", kIdentity)) return done();
    std::string* texts[] = {&s.identity.model, &s.identity.serial, &s.identity.core, &s.identity.board,
                            &s.identity.firmware};
    for (int i = 0; i < 5; ++i) {
        const JsonValue& t = *identity.find(kIdentity[i]);
        if (!t.isString())
            return c.wrongType("identity." + std::string(kIdentity[i]), GetText("IDS_Snapshot_TypeText")),
                   done();
        *texts[i] = t.text();
    }
    const auto id = identity.find("id")->asInteger();
    if (!id || *id < sensor::kMinSensorId || *id > sensor::kMaxSensorId)
        return c.refuse(GetTextWith("IDS_Snapshot_BadId", {identity.find("id")->dump()})), done();
    s.identity.id = static_cast<int>(*id);

    const JsonValue& blocksValue = *doc.find("blocks");
    if (!blocksValue.isObject()) return c.wrongType("blocks", GetText("IDS_Snapshot_TypeObject")), done();
    std::vector<std::string_view> names;
    for (const Block& b : blocks()) names.push_back(b.name);
    if (!c.exactKeys(blocksValue, "blocks", names)) return done();
    for (const Block& b : blocks()) {
        const std::string path = "blocks." + std::string(b.name);
        const JsonValue& block = *blocksValue.find(b.name);
        if (!block.isObject()) return c.wrongType(path, GetText("IDS_Snapshot_TypeObject")), done();
        std::vector<std::string_view> fields;
        for (const Field& f : b.fields) fields.push_back(f.name);
        if (!c.exactKeys(block, path, fields)) return done();
        JsonValue kept = JsonValue::object();
        for (const Field& f : b.fields) {
            const JsonValue& value = *block.find(f.name);
            if (!checkValue(c, b, f, value, path + "." + std::string(f.name))) return done();
            kept.add(std::string(f.name), value);
        }
        s.blocks.add(std::string(b.name), std::move(kept));
    }
    for (const Block& b : blocks())
        if (b.restorable() && !checkImportBlock(c, s, b)) return done();
    loaded.snapshot = std::move(s);
    return loaded;
}

Loaded loadSnapshot(const std::string& path) {
    // A snapshot is a few kilobytes; anything far larger is not one, and is not read into memory.
    constexpr std::streamoff kLargest = 1 << 20;
    std::ifstream in(path, std::ios::binary);
    Loaded loaded;
    if (!in) {
        loaded.error = GetTextWith("IDS_Snapshot_CannotRead", {path, std::strerror(errno)});
        return loaded;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size > kLargest) {
        loaded.error = GetTextWith("IDS_Snapshot_TooLarge", {path});
        return loaded;
    }
    std::ostringstream text;
    text << in.rdbuf();
    loaded = parseSnapshot(text.str());
    return loaded;
}

}  // namespace talvex::snapshot
