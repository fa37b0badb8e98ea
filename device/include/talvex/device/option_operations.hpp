// The optional-functions page's operations as core code: reading the four option groups of
// register 160 into the option bytes and the page's log, and saving every option as the 14
// commands of the option table, each confirmed by its acknowledgement.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "talvex/device/procedures.hpp"
#include "talvex/prompter.hpp"

namespace talvex::device {

// What the page holds: one option byte per group, and the three on/off lists that stand for bit 0
// of groups 1 to 3 (the save takes bit 0 from the lists, not from the bytes).
struct OptionSettings {
    std::array<std::uint8_t, sensor::kOptionGroups> bytes{};
    std::array<bool, 3> switchedOn{true, true, true};
};

// One option as the log prints it and talvex-cli names it ("options --set NAME=VALUE"): its group
// and bit, the word for the bit set and for it clear (language-independent, as scripts spell them)
// and the log texts of both.
struct OptionEntry {
    const char* name;
    int group;
    int bit;
    const char* setWord;
    const char* clearWord;
    const char* setKey;
    const char* clearKey;
};

// Every option, in the order the page's log prints them.
std::span<const OptionEntry> optionEntries();
// The option called name (exact, as optionEntries spells it); null when there is none.
const OptionEntry* findOptionEntry(std::string_view name);
// The register 160 command that gives the option the value word (either of its words, any case);
// nullopt when word is neither.
std::optional<std::uint16_t> optionCommand(const OptionEntry& entry, std::string_view word);
// The option and the value word a command of the option table sets (null entry for other commands).
std::pair<const OptionEntry*, const char*> optionOfCommand(std::uint16_t command);

// The bits of each group that mean something (the read copies only these into the byte).
std::uint8_t optionMask(int group);
// The log lines of one group's bits, in the page's order, in the active language (no line ends).
std::vector<std::string> optionLogLines(int group, std::uint8_t bits);
// The whole log of the four groups: lines ending in "\r\n", a separator after groups 1 to 3.
std::string optionLog(const std::array<std::uint8_t, sensor::kOptionGroups>& bits);

// Reads the groups 1..4 (g x 256 to 160, 100 ms, read 160; 100 ms between groups); onGroup gets
// each group's bits as soon as they are in. On failure the message of the failing step is shown.
// Returns the outcome; the settings' bytes take the read bits (named bits only).
Outcome runReadOptions(RegisterIo& io, Pacer& pacer, talvex::Prompter& prompter, int slave,
                       OptionSettings& settings,
                       const std::function<void(int group, std::uint8_t bits)>& onGroup,
                       std::string* log = nullptr);

// The 14 commands a save sends, in table order.
std::array<std::uint16_t, std::size(sensor::kOptionCommands)> saveCommands(const OptionSettings& settings);

// Sends them with the page's exchange (1000 ms after 0x0101, 200 ms after the others; one repeat;
// "not fitted" notices for 0x0101 / 0x0201) and its messages.
Outcome runSaveOptions(RegisterIo& io, Pacer& pacer, talvex::Prompter& prompter, int slave,
                       const OptionSettings& settings);

// How far a save of option commands came: the commands that went through (acknowledged, or reported
// as not fitted), and those reported as not fitted.
struct OptionSaveReport {
    std::size_t through = 0;
    std::vector<std::uint16_t> notFitted;
};

// The save's exchange for any commands of the option table, in the order given: the prompter's
// progress moves after each (0..100; the caller hides it), a command the sensor reports as not
// fitted is a notice, and the save ends at the first command that is not
// acknowledged after its repeat: Refused when the sensor answered something else, CommunicationFailure
// when its read-back never came; the page's "saved" message when none ended it.
Outcome runOptionCommands(RegisterIo& io, Pacer& pacer, talvex::Prompter& prompter, int slave,
                          std::span<const std::uint16_t> commands, OptionSaveReport* report = nullptr);

}  // namespace talvex::device
