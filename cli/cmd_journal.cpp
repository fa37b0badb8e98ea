// talvex-cli journal: the changes made to sensors, as SensorDB.db's journal holds them (oldest
// first). Data on stdout: one line per entry, or --json (one object per line) or --csv.

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "cli_text.hpp"
#include "command.hpp"
#include "command_start.hpp"
#include "talvex/acquisition/measurement_db.hpp"
#include "talvex/app_paths.hpp"
#include "talvex/records/sensor_journal.hpp"

namespace talvex::cli {
namespace {

constexpr const char* kName = "journal";

// A day or a time of day, as the entries' local time texts spell them.
bool validSince(const std::string& text) {
    static const std::regex day(R"(\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01]))");
    static const std::regex time(
        R"(\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01]) ([01]\d|2[0-3]):[0-5]\d(:[0-5]\d)?)");
    return std::regex_match(text, day) || std::regex_match(text, time);
}

void printLine(const records::JournalEntry& e) {
    std::printf("%lld\t%s\t%d\t%s\t%s\t%s\t%s\t%s\t%s\n", e.id, e.time.c_str(), e.sensorId, e.serial.c_str(),
                e.operation.c_str(), std::string(records::outcomeName(e.outcome)).c_str(),
                e.operatorName.c_str(), e.writes.c_str(), e.details.c_str());
}

int runJournal(const std::vector<std::string>& words) {
    int exitCode = 0;
    const auto args = startCommand(
        kName, words, {{{"id"}, {"since"}, kJsonOption, {"csv", false}, kDataDirOption}}, exitCode);
    if (!args) return exitCode;
    records::JournalFilter filter;
    std::string error;
    if (args->has("id")) {
        const auto id = sensorIdOption(*args, "id", error);
        if (!id) return fail(kName, error, kExitUsage);
        filter.sensorId = *id;
    }
    if (const auto since = args->value("since")) {
        if (!validSince(*since))
            return fail(kName, cliText("IDS_Cli_Journal_BadSince", {*since}), kExitUsage);
        filter.since = *since;
    }
    const bool json = args->has("json"), csv = args->has("csv");
    if (json && csv) return fail(kName, cliText("IDS_Cli_Journal_OneFormat"), kExitUsage);
    if (!openDataDir(kName, *args, exitCode)) return exitCode;

    records::SensorJournal journal(acquisition::databasePath(appPaths().dataDir.string()));
    std::vector<records::JournalEntry> entries;
    if (!journal.list(filter, entries)) return fail(kName, journal.lastError(), kExitFailure);
    if (csv) std::printf("%s\n", records::entryCsvHeading().c_str());
    for (const records::JournalEntry& e : entries) {
        if (json)
            std::printf("%s\n", records::entryJson(e).c_str());
        else if (csv)
            std::printf("%s\n", records::entryCsvRow(e).c_str());
        else
            printLine(e);
    }
    return kExitOk;
}

const CommandRegistrar reg{
    {kName,
     "journal [--id N] [--since DATE] [--json|--csv] [--data-dir DIR]   list the changes made to sensors",
     runJournal}};

}  // namespace
}  // namespace talvex::cli
