#include "talvex/device/option_operations.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "talvex/device/messages.hpp"
#include "talvex/language.hpp"

namespace talvex::device {
namespace {

using std::chrono::milliseconds;

// In the order the page prints them.
constexpr OptionEntry kOptionEntries[] = {
    {"pressure", 1, 0, "on", "off", "IDS_Fun_Log_PressureOn", "IDS_Fun_Log_PressureOff"},
    {"pressure-chip", 1, 1, "PRCY", "PR14", "IDS_Fun_Log_PressureChipPRCY", "IDS_Fun_Log_PressureChipPR14"},
    {"pressure-range", 1, 2, "200kPa", "1.4MPa", "IDS_Fun_Log_PressureRange200k",
     "IDS_Fun_Log_PressureRange1M4"},
    {"compensation", 1, 3, "on", "off", "IDS_Fun_Log_CompensationOn", "IDS_Fun_Log_CompensationOff"},
    {"moisture", 2, 0, "on", "off", "IDS_Fun_Log_MoistureOn", "IDS_Fun_Log_MoistureOff"},
    {"moisture-phase", 2, 2, "gas", "oil", "IDS_Fun_Log_MoistureGas", "IDS_Fun_Log_MoistureOil"},
    {"moisture-485", 2, 1, "hidden", "shown", "IDS_Fun_Log_MoistureNot485", "IDS_Fun_Log_Moisture485"},
    {"display", 3, 0, "on", "off", "IDS_Fun_Log_DisplayOn", "IDS_Fun_Log_DisplayOff"},
    {"display-type", 3, 1, "LCD", "OLED", "IDS_Fun_Log_DisplayLcd", "IDS_Fun_Log_DisplayOled"},
    {"dac-chip", 4, 0, "8568", "8562", "IDS_Fun_Log_Dac8568", "IDS_Fun_Log_Dac8562"},
    {"outputs", 4, 1, "4", "1", "IDS_Fun_Log_FourChannels", "IDS_Fun_Log_OneChannel"},
    {"preheating", 4, 3, "fast", "normal", "IDS_Fun_Log_FastPreheat", "IDS_Fun_Log_NormalPreheat"},
    {"output-chip", 4, 4, "AD420", "AD5420", "IDS_Fun_Log_AD420", "IDS_Fun_Log_AD5420"},
    {"temperature-control", 4, 2, "7911", "57911", "IDS_Fun_Log_Control7911", "IDS_Fun_Log_Control57911"},
};
static_assert(std::size(kOptionEntries) == std::size(sensor::kOptionCommands));

bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

const sensor::OptionCommand* tableCommand(int group, int bit) {
    for (const sensor::OptionCommand& o : sensor::kOptionCommands)
        if (o.group == group && o.bit == bit) return &o;
    return nullptr;
}

constexpr const char* kGroupReadFailed[] = {"IDS_Fun_PressureReadFailed", "IDS_Fun_MoistureReadFailed",
                                            "IDS_Fun_DisplayReadFailed", "IDS_Fun_ChipsReadFailed"};
constexpr const char* kSeparator = "=====================================";

milliseconds commandWait(std::uint16_t command) {
    return milliseconds(command == sensor::kPressureSensorOn ? 1000 : 200);
}

}  // namespace

std::span<const OptionEntry> optionEntries() {
    return kOptionEntries;
}

const OptionEntry* findOptionEntry(std::string_view name) {
    for (const OptionEntry& e : kOptionEntries)
        if (name == e.name) return &e;
    return nullptr;
}

std::optional<std::uint16_t> optionCommand(const OptionEntry& entry, std::string_view word) {
    const sensor::OptionCommand* o = tableCommand(entry.group, entry.bit);
    if (!o) return std::nullopt;
    if (sameWord(word, entry.setWord)) return o->ifSet;
    if (sameWord(word, entry.clearWord)) return o->ifClear;
    return std::nullopt;
}

std::pair<const OptionEntry*, const char*> optionOfCommand(std::uint16_t command) {
    for (const OptionEntry& e : kOptionEntries) {
        const sensor::OptionCommand* o = tableCommand(e.group, e.bit);
        if (o && o->ifSet == command) return {&e, e.setWord};
        if (o && o->ifClear == command) return {&e, e.clearWord};
    }
    return {nullptr, nullptr};
}

std::uint8_t optionMask(int group) {
    std::uint8_t mask = 0;
    for (const sensor::OptionCommand& o : sensor::kOptionCommands)
        if (o.group == group) mask = static_cast<std::uint8_t>(mask | 1u << o.bit);
    return mask;
}

std::vector<std::string> optionLogLines(int group, std::uint8_t bits) {
    std::vector<std::string> lines;
    for (const OptionEntry& e : kOptionEntries)
        if (e.group == group) lines.push_back(GetText(bits >> e.bit & 1 ? e.setKey : e.clearKey));
    return lines;
}

std::string optionLog(const std::array<std::uint8_t, sensor::kOptionGroups>& bits) {
    std::string log;
    for (int g = 1; g <= sensor::kOptionGroups; ++g) {
        for (const std::string& line : optionLogLines(g, bits[static_cast<std::size_t>(g - 1)]))
            log += line + "\r\n";
        if (g < sensor::kOptionGroups) log += std::string(kSeparator) + "\r\n";
    }
    return log;
}

Outcome runReadOptions(RegisterIo& io, Pacer& pacer, talvex::Prompter& prompter, int slave,
                       OptionSettings& settings, const std::function<void(int, std::uint8_t)>& onGroup,
                       std::string* log) {
    std::array<std::uint8_t, sensor::kOptionGroups> read{};
    for (int g = 1; g <= sensor::kOptionGroups; ++g) {
        if (g > 1 && !pacer.pause(kStepPause)) return Outcome::Cancelled;
        if (pacer.cancelled()) return Outcome::Cancelled;
        if (!rtuOk(io.writeSingle(slave, sensor::reg::kCommand, sensor::selectOptionGroup(g)))) {
            prompter.message(GetText(kGroupReadFailed[g - 1]), talvex::Prompter::Icon::Warning);
            return Outcome::CommunicationFailure;
        }
        if (!pacer.pause(kStepPause)) return Outcome::Cancelled;
        std::uint16_t value = 0;
        if (!rtuOk(io.readHolding(slave, sensor::reg::kCommand, 1, &value))) {
            prompter.message(GetText("IDS_Fun_ReadFailed"), talvex::Prompter::Icon::Warning);
            return Outcome::CommunicationFailure;
        }
        const auto mask = optionMask(g);
        const auto bits = static_cast<std::uint8_t>(value & 0xFF);
        auto& byte = settings.bytes[static_cast<std::size_t>(g - 1)];
        byte = static_cast<std::uint8_t>((byte & ~mask) | (bits & mask));
        if (g <= 3) settings.switchedOn[static_cast<std::size_t>(g - 1)] = bits & 1;
        read[static_cast<std::size_t>(g - 1)] = bits;
        if (onGroup) onGroup(g, bits);
    }
    if (log) *log = optionLog(read);
    prompter.message(GetText("IDS_Fun_ReadSucceeded"));
    return Outcome::Done;
}

std::array<std::uint16_t, std::size(sensor::kOptionCommands)> saveCommands(const OptionSettings& settings) {
    std::array<std::uint16_t, std::size(sensor::kOptionCommands)> commands{};
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const sensor::OptionCommand& o = sensor::kOptionCommands[i];
        const bool first = o.bit == 0 && o.group <= 3
                               ? settings.switchedOn[static_cast<std::size_t>(o.group - 1)]
                               : (settings.bytes[static_cast<std::size_t>(o.group - 1)] >> o.bit & 1) != 0;
        commands[i] = first ? o.ifSet : o.ifClear;
    }
    return commands;
}

Outcome runSaveOptions(RegisterIo& io, Pacer& pacer, talvex::Prompter& prompter, int slave,
                       const OptionSettings& settings) {
    const auto commands = saveCommands(settings);
    return runOptionCommands(io, pacer, prompter, slave, commands);
}

Outcome runOptionCommands(RegisterIo& io, Pacer& pacer, talvex::Prompter& prompter, int slave,
                          std::span<const std::uint16_t> commands, OptionSaveReport* report) {
    // Lost: the read-back never came, so whether the sensor took the command is unknown.
    enum class Verdict { Acknowledged, NotFitted, Failed, Lost };
    for (std::size_t k = 0; k < commands.size(); ++k) {
        const std::uint16_t command = commands[k];
        const auto exchange = [&]() -> std::optional<Verdict> {
            if (pacer.cancelled()) return std::nullopt;
            io.writeSingle(slave, sensor::reg::kCommand, command);  // the read-back decides
            if (!pacer.pause(commandWait(command))) return std::nullopt;
            std::uint16_t value = 0;
            if (!rtuOk(io.readHolding(slave, sensor::reg::kCommand, 1, &value))) return Verdict::Lost;
            if (value == sensor::commandAck(command)) return Verdict::Acknowledged;
            if (const auto nf = sensor::notFittedReadBack(command); nf && value == *nf)
                return Verdict::NotFitted;
            return Verdict::Failed;
        };
        auto verdict = exchange();
        if (verdict == Verdict::Failed || verdict == Verdict::Lost) verdict = exchange();
        if (!verdict) return Outcome::Cancelled;
        if (*verdict == Verdict::NotFitted) {
            prompter.message(GetText(command == sensor::kPressureSensorOn ? "IDS_Fun_PressureNotSupported"
                                                                          : "IDS_Fun_MoistureNotSupported"),
                             talvex::Prompter::Icon::Warning);
            if (report) report->notFitted.push_back(command);
        } else if (*verdict != Verdict::Acknowledged) {
            char number[8];
            std::snprintf(number, sizeof number, "%X", static_cast<unsigned>(command));
            prompter.message(fillIn("IDS_Fun_SaveFailed", {number}), talvex::Prompter::Icon::Warning);
            return reportOutcome(
                io, *verdict == Verdict::Lost ? Outcome::CommunicationFailure : Outcome::Refused);
        }
        if (report) report->through = k + 1;
        prompter.progress(static_cast<int>((k + 1) * 100 / commands.size()));
    }
    prompter.message(GetText("IDS_Fun_SaveSucceeded"));
    return Outcome::Done;
}

}  // namespace talvex::device
