// talvex-cli options: the four option groups of register 160 (pressure and moisture sensors,
// display, function chips) as the optional-functions page logs them; with --set NAME=VALUE ... the
// named options are saved with the page's exchange (each command acknowledged, one repeat, the
// "not fitted" notices), in the page's order.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli_journal.hpp"
#include "cli_prompter.hpp"
#include "cli_text.hpp"
#include "command.hpp"
#include "command_start.hpp"
#include "device_cli.hpp"
#include "port_option.hpp"
#include "talvex/device/option_operations.hpp"
#include "talvex/json.hpp"
#include "talvex/language.hpp"

namespace talvex::cli {
namespace {

constexpr const char* kName = "options";
constexpr std::size_t kOptionCount = std::size(sensor::kOptionCommands);

const OptionTable kTable{
    {kPortOption, kBaudOption, {"id"}, kJsonOption, {"set"}, kDryRunOption, kDataDirOption},
    0,
    kOptionCount - 1};

// One option to set: what the user asked for and the command that gives it.
struct Setting {
    const device::OptionEntry* entry;
    const char* word;  // the value as the table spells it
    std::uint16_t command;
};

std::string optionNames() {
    std::string names;
    for (const device::OptionEntry& e : device::optionEntries())
        names += (names.empty() ? "" : ", ") + std::string(e.name);
    return names;
}

// The NAME=VALUE words in the order the page sends their commands; false with the refusal when one
// is malformed, names no option, gives a value the option does not take, or sets an option twice.
bool parseSettings(const std::vector<std::string>& pairs, std::vector<Setting>& out, std::string& error) {
    for (const std::string& pair : pairs) {
        const auto eq = pair.find('=');
        if (eq == std::string::npos || eq == 0) {
            error = cliText("IDS_Cli_Options_BadPair", {pair});
            return false;
        }
        const std::string name = pair.substr(0, eq);
        const std::string value = pair.substr(eq + 1);
        const device::OptionEntry* entry = device::findOptionEntry(name);
        if (!entry) {
            error = cliText("IDS_Cli_Options_UnknownName", {name, optionNames()});
            return false;
        }
        const auto command = device::optionCommand(*entry, value);
        if (!command) {
            error = cliText("IDS_Cli_Options_BadValue", {name, entry->setWord, entry->clearWord, value});
            return false;
        }
        if (std::any_of(out.begin(), out.end(), [&](const Setting& s) { return s.entry == entry; })) {
            error = cliText("IDS_Cli_Options_NameTwice", {name});
            return false;
        }
        out.push_back({entry, device::optionOfCommand(*command).second, *command});
    }
    const auto order = [](const Setting& s) {
        for (std::size_t i = 0; i < kOptionCount; ++i)
            if (sensor::kOptionCommands[i].ifSet == s.command ||
                sensor::kOptionCommands[i].ifClear == s.command)
                return i;
        return kOptionCount;
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const Setting& a, const Setting& b) { return order(a) < order(b); });
    return true;
}

// What became of each option: the commands before the one that ended the save went through.
const char* resultOf(const Setting& s, std::size_t index, std::size_t through, device::Outcome outcome,
                     const std::vector<std::uint16_t>& notFitted) {
    if (index < through)
        return std::find(notFitted.begin(), notFitted.end(), s.command) != notFitted.end() ? "not fitted"
                                                                                           : "acknowledged";
    if (index > through || outcome == device::Outcome::Cancelled) return "not sent";
    return outcome == device::Outcome::Refused ? "refused" : "no answer";
}

void printSettings(int id, const std::vector<Setting>& settings, bool json, bool dryRun, std::size_t through,
                   device::Outcome outcome, const std::vector<std::uint16_t>& notFitted) {
    if (json) {
        std::printf("{\"id\":%d,%s\"options\":[", id, dryRun ? "\"dryRun\":true," : "");
        for (std::size_t i = 0; i < settings.size(); ++i) {
            const Setting& s = settings[i];
            std::printf("%s{\"name\":%s,\"value\":%s,\"register\":%u,\"command\":%u", i ? "," : "",
                        json::quote(s.entry->name).c_str(), json::quote(s.word).c_str(),
                        unsigned(sensor::reg::kCommand), unsigned(s.command));
            if (!dryRun)
                std::printf(",\"result\":%s",
                            json::quote(resultOf(s, i, through, outcome, notFitted)).c_str());
            std::printf("}");
        }
        std::printf("]}\n");
        return;
    }
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const Setting& s = settings[i];
        if (dryRun)
            std::printf("%u 0x%04X\t%s=%s\n", unsigned(sensor::reg::kCommand), unsigned(s.command),
                        s.entry->name, s.word);
        else
            std::printf("%s=%s\t%s\n", s.entry->name, s.word, resultOf(s, i, through, outcome, notFitted));
    }
}

int saveOptions(const Args& args, int id, const std::vector<Setting>& settings) {
    const bool json = args.has("json");
    if (args.has("dry-run")) {
        printSettings(id, settings, json, true, 0, device::Outcome::Done, {});
        return kExitOk;
    }
    PortSession port(args);
    if (!port.ok()) return fail(kName, port.error(), port.exitCode());
    SteadyPacer pacer;
    // The page's notices and failures on stderr; its "saved" is the acknowledged lines on stdout.
    CliPrompter prompter(kName, QuestionPolicy::Refuse, CliPrompter::Shown::FailuresOnly);
    std::vector<std::uint16_t> commands;
    for (const Setting& s : settings) commands.push_back(s.command);
    device::OptionSaveReport report;
    const device::Outcome outcome =
        device::runOptionCommands(sensorIo(), pacer, prompter, id, commands, &report);
    printSettings(id, settings, json, false, report.through, outcome, report.notFitted);
    if (outcome != device::Outcome::Done) return outcomeExit(outcome);
    // Hardware that is not fitted did not take the setting: the sensor's answer, a refusal.
    return report.notFitted.empty() ? kExitOk : kExitRefused;
}

int readOptions(const Args& args, int id) {
    PortSession port(args);
    if (!port.ok()) return fail(kName, port.error(), port.exitCode());
    SteadyPacer pacer;
    // Failures are told on stderr; the success message is not needed on the command line.
    CliPrompter prompter(kName, QuestionPolicy::Refuse, CliPrompter::Shown::FailuresOnly);
    device::OptionSettings settings;
    std::vector<std::pair<int, std::uint8_t>> groups;
    std::string log;
    const auto outcome = device::runReadOptions(
        sensorIo(), pacer, prompter, id, settings,
        [&](int g, std::uint8_t bits) { groups.emplace_back(g, bits); }, &log);
    if (outcome != device::Outcome::Done) return kExitFailure;
    if (args.has("json")) {
        std::printf("{\"id\":%d,\"groups\":[", id);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            std::printf("%s{\"group\":%d,\"bits\":%u,\"lines\":[", i ? "," : "", groups[i].first,
                        unsigned(groups[i].second));
            const auto lines = device::optionLogLines(groups[i].first, groups[i].second);
            for (std::size_t k = 0; k < lines.size(); ++k)
                std::printf("%s%s", k ? "," : "", json::quote(lines[k]).c_str());
            std::printf("]}");
        }
        // The same bits by the names --set takes.
        std::printf("],\"settings\":{");
        bool first = true;
        for (const device::OptionEntry& e : device::optionEntries()) {
            const auto bits = groups[static_cast<std::size_t>(e.group - 1)].second;
            std::printf("%s%s:%s", first ? "" : ",", json::quote(e.name).c_str(),
                        json::quote(bits >> e.bit & 1 ? e.setWord : e.clearWord).c_str());
            first = false;
        }
        std::printf("}}\n");
    } else {
        for (std::size_t at = 0; (at = log.find('\r', at)) != std::string::npos;) log.erase(at, 1);
        std::fputs(log.c_str(), stdout);
    }
    return kExitOk;
}

int runOptions(const std::vector<std::string>& words) {
    int exitCode = 0;
    const auto args = startCommand(kName, words, kTable, exitCode);
    if (!args) return exitCode;
    std::string error;
    const auto id = sensorIdOption(*args, "id", error);
    if (!id) return fail(kName, error, kExitUsage);
    const auto first = args->value("set");
    if (!first) {
        if (!args->positional().empty())
            return fail(kName, cliText("IDS_Cli_UnexpectedWord", {args->positional()[0]}), kExitUsage);
        if (args->has("dry-run")) return fail(kName, GetText("IDS_Cli_Options_DryRunNeedsSet"), kExitUsage);
        if (!openDataDir(kName, *args, exitCode)) return exitCode;
        return readOptions(*args, *id);
    }
    std::vector<std::string> pairs{*first};
    pairs.insert(pairs.end(), args->positional().begin(), args->positional().end());
    std::vector<Setting> settings;
    if (!parseSettings(pairs, settings, error)) return fail(kName, error, kExitUsage);
    if (!openDataDir(kName, *args, exitCode)) return exitCode;
    return saveOptions(*args, *id, settings);
}

const CommandRegistrar reg{
    {kName,
     std::string("options ") + kPortUsage +
         " --id N [--set NAME=VALUE [NAME=VALUE...] [--dry-run]] [--json] [--data-dir DIR]   read the option "
         "groups (pressure, moisture, display, chips), or save the named options",
     runOptions}};

}  // namespace
}  // namespace talvex::cli
