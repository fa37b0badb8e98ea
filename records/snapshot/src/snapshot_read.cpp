// Taking a snapshot: the identity texts, then the device parameters page's read (its register fields
// and its three coefficient pairs), the optional-functions page's option groups, and every other
// coefficient block item by item through procedure B, as the import page's values are rendered.
#include <cctype>
#include <cstdio>
#include <ctime>

#include "talvex/device/option_operations.hpp"
#include "talvex/device/parameter_operations.hpp"
#include "talvex/device/procedures.hpp"
#include "talvex/sensor_registers.hpp"
#include "talvex/snapshot/snapshot.hpp"

namespace talvex::snapshot {
namespace {

using records::JsonValue;
namespace reg = sensor::reg;

// The device page's item fields belong to these blocks.
struct PairField {
    device::ParameterField field;
    std::string_view block, name;
};
constexpr PairField kPairFields[] = {
    {device::ParameterField::RefPrValue, "pressure", "refpr_value"},
    {device::ParameterField::FilterValue, "pressure", "filter_value"},
    {device::ParameterField::OilTypeKa, "oil-type", "oiltype_ka"},
    {device::ParameterField::OilTypeKb, "oil-type", "oiltype_kb"},
    {device::ParameterField::AwAvgKa, "moisture", "awavg_ka"},
    {device::ParameterField::AwAvgKb, "moisture", "awavg_kb"},
};

// A register field's value whole: the analog outputs and the oil temperature alarm are register / 100.
std::optional<JsonValue> registerValue(device::ParameterField f, std::span<const std::uint16_t> r) {
    using P = device::ParameterField;
    char buf[32];
    switch (f) {
        case P::RangeLow:
        case P::RangeHigh:
            std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(device::decodeU32(r[0], r[1])));
            return JsonValue::number(buf);
        case P::AlarmHydrogen:
        case P::AlarmRate:
            std::snprintf(buf, sizeof buf, "%d", static_cast<int>(device::decodeS32(r[0], r[1])));
            return JsonValue::number(buf);
        case P::AnalogLow:
        case P::AnalogHigh:
        case P::AnalogError:
        case P::AnalogReady:
        case P::AlarmOilTemperature:
            std::snprintf(buf, sizeof buf, "%u.%02u", static_cast<unsigned>(r[0] / 100),
                          static_cast<unsigned>(r[0] % 100));
            return JsonValue::number(buf);
        default:
            return std::nullopt;
    }
}

// The option read tells the page's "read succeeded" too; a snapshot passes on its failures only.
class FailuresOnly final : public Prompter {
  public:
    explicit FailuresOnly(Prompter& inner) : inner_(inner) {}
    void message(const std::string& text, Icon icon) override {
        if (icon != Icon::Information) inner_.message(text, icon);
    }
    bool question(const std::string& text) override { return inner_.question(text); }
    void log(const std::string& line) override { inner_.log(line); }

  private:
    Prompter& inner_;
};

std::uint16_t itemOf(std::uint16_t commitCode, std::string_view staged) {
    for (const sensor::StagedValue& s : sensor::findCommitCode(commitCode)->staged)
        if (s.name == staged) return s.item;
    return 0;
}

}  // namespace

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

Outcome readIdentity(RegisterIo& io, Pacer& pacer, int slave, Identity& out) {
    out.id = slave;
    // The texts the journal names a sensor by.
    const std::pair<std::uint16_t, std::string*> texts[] = {
        {reg::kProductModel, &out.model}, {reg::kProductNumber, &out.serial}, {reg::kCoreNumber, &out.core},
        {reg::kBoardNumber, &out.board},  {reg::kFirmware, &out.firmware},
    };
    for (const auto& [address, text] : texts) {
        std::uint16_t r[sensor::kText20Registers] = {};
        if (const Outcome o = device::readThenPause(io, pacer, slave, address, sensor::kText20Registers, r);
            o != Outcome::Done)
            return o;
        *text = device::decodeText20(r);
    }
    return Outcome::Done;
}

TakeResult take(RegisterIo& io, Pacer& pacer, Prompter& prompter, int slave, std::string taken,
                const std::function<void(int, int)>& progress) {
    TakeResult result;
    Snapshot& s = result.snapshot;
    s.taken = std::move(taken);
    s.identity.id = slave;
    int coefficientBlocks = 0;
    for (const Block& b : blocks())
        if (b.source == BlockSource::Coefficients) ++coefficientBlocks;
    const int total = 4 + coefficientBlocks;
    int done = 0;
    const auto step = [&] {
        if (progress) progress(++done, total);
    };
    const auto stop = [&](Outcome o, std::string at) {
        result.outcome = o;
        result.failedAt = std::move(at);
        return result;
    };

    if (const Outcome o = readIdentity(io, pacer, slave, s.identity); o != Outcome::Done)
        return stop(o, "identity");
    step();

    // Every block as an empty object first, so the file keeps the table's order whatever order the
    // reads fill them in.
    std::vector<std::pair<std::string_view, JsonValue>> filled;
    for (const Block& b : blocks()) filled.emplace_back(b.name, JsonValue::object());
    const auto put = [&filled](std::string_view block, std::string_view field, JsonValue v) {
        for (auto& [name, value] : filled)
            if (name == block) value.add(std::string(field), std::move(v));
    };
    const auto has = [&filled](std::string_view block, std::string_view field) {
        for (const auto& [name, value] : filled)
            if (name == block) return value.find(field) != nullptr;
        return false;
    };

    // The device parameters page's read: its register fields and coefficient pairs.
    const Outcome params = device::readDeviceParameterRegisters(
        io, pacer, slave,
        [&](device::ParameterField f, const std::string& text, std::span<const std::uint16_t> r) {
            if (auto v = registerValue(f, r)) {
                put("parameters", device::parameterFieldName(f), std::move(*v));
                return;
            }
            for (const PairField& p : kPairFields)
                if (p.field == f) put(p.block, p.name, numberFromSensor(text));
        });
    if (params != Outcome::Done) return stop(params, "parameters");
    step();

    device::OptionSettings options;
    FailuresOnly failures(prompter);
    const Outcome read = device::runReadOptions(io, pacer, failures, slave, options, {});
    if (read != Outcome::Done) return stop(read, "options");
    for (int g = 0; g < sensor::kOptionGroups; ++g)
        put("options", "group_" + std::to_string(g + 1), JsonValue::number(std::to_string(options.bytes[g])));
    step();

    const device::TextResult signer = device::readTextItem(io, pacer, slave, sensor::item::kSigner);
    if (!signer.done()) return stop(signer.outcome, "texts.signer");
    put("texts", "signer", JsonValue::string(signer.text));
    const device::TextResult resistance =
        device::readTextItem(io, pacer, slave, sensor::item::kElementResistance20C);
    if (!resistance.done()) return stop(resistance.outcome, "texts.resistance_20c");
    put("texts", "resistance_20c", numberFromSensor(resistance.text));
    step();

    for (const Block& b : blocks()) {
        if (b.source != BlockSource::Coefficients) continue;
        for (const Field& f : b.fields) {
            if (has(b.name, f.name)) continue;  // read with the device parameters
            const device::TextResult item =
                device::readTextItem(io, pacer, slave, itemOf(b.commitCode, f.staged));
            if (!item.done()) return stop(item.outcome, std::string(b.name) + "." + std::string(f.name));
            put(b.name, f.name,
                f.kind == ValueKind::Text ? JsonValue::string(item.text) : numberFromSensor(item.text));
        }
        step();
    }
    for (auto& [name, value] : filled) s.blocks.add(std::string(name), std::move(value));
    result.outcome = Outcome::Done;
    return result;
}

}  // namespace talvex::snapshot
