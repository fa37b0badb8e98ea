// talvex-cli diff: two snapshots, or a snapshot and the sensor as it is now, field by field. As
// diff(1) does, it exits 0 when they are equal and 1 when they differ, so a communication failure
// cannot be 1 here: it is 4.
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
#include "talvex/json.hpp"
#include "talvex/language.hpp"
#include "talvex/snapshot/snapshot.hpp"

namespace talvex::cli {
namespace {

constexpr const char* kName = "diff";
constexpr int kExitDifferent = 1;
constexpr int kExitCommunication = 4;

int runDiff(const std::vector<std::string>& words) {
    int exitCode = 0;
    const auto args =
        startCommand(kName, words, {{kPortOption, kBaudOption, {"id"}, kJsonOption}, 1, 2}, exitCode);
    if (!args) return exitCode;
    const auto& files = args->positional();
    const bool live = files.size() == 1;
    std::optional<int> id;
    if (live) {
        if (!args->has("port") || !args->has("id"))
            return fail(kName, GetText("IDS_Cli_Diff_NeedsSensor"), kExitUsage);
        std::string error;
        id = sensorIdOption(*args, "id", error);
        if (!id) return fail(kName, error, kExitUsage);
        if (const std::string problem = PortSession::usageProblem(*args); !problem.empty())
            return fail(kName, problem, kExitUsage);
    } else if (args->has("port") || args->has("id") || args->has("baud")) {
        return fail(kName, GetText("IDS_Cli_Diff_TwoFilesNoSensor"), kExitUsage);
    }
    if (!openDataDir(kName, *args, exitCode)) return exitCode;

    std::vector<snapshot::Snapshot> loaded;
    for (const std::string& file : files) {
        snapshot::Loaded l = snapshot::loadSnapshot(file);
        if (!l.ok()) return fail(kName, file + ": " + l.error, kExitUsage);
        loaded.push_back(std::move(*l.snapshot));
    }
    // What --json calls the second side: data, so the same words in every language.
    const std::string otherName = live ? "sensor " + std::to_string(*id) : files[1];
    if (live) {
        PortSession port(*args);
        if (!port.ok())
            return fail(kName, port.error(), port.exitCode() == kExitUsage ? kExitUsage : kExitCommunication);
        SteadyPacer pacer;
        CliPrompter prompter(kName);
        snapshot::TakeResult now = snapshot::take(sensorIo(), pacer, prompter, *id, snapshot::utcNow());
        if (now.outcome != Outcome::Done)
            return fail(kName,
                        cliText("IDS_Cli_Snapshot_ReadFailed", {now.failedAt, outcomeText(now.outcome)}),
                        now.outcome == Outcome::Refused ? kExitRefused : kExitCommunication);
        loaded.push_back(std::move(now.snapshot));
    }
    const std::vector<snapshot::Difference> differences = snapshot::compare(loaded[0], loaded[1]);
    if (args->has("json")) {
        std::string out = "{\"equal\":" + std::string(differences.empty() ? "true" : "false") +
                          ",\"a\":" + json::quote(files[0]) + ",\"b\":" + json::quote(otherName) +
                          ",\"differences\":[";
        for (std::size_t i = 0; i < differences.size(); ++i)
            out += std::string(i ? "," : "") + "{\"field\":" + json::quote(differences[i].field) +
                   ",\"a\":" + differences[i].a.dump() + ",\"b\":" + differences[i].b.dump() + "}";
        std::printf("%s]}\n", out.c_str());
    } else {
        for (const snapshot::Difference& d : differences)
            std::printf("%s\t%s\t%s\n", d.field.c_str(), d.a.dump().c_str(), d.b.dump().c_str());
    }
    return differences.empty() ? kExitOk : kExitDifferent;
}

const CommandRegistrar reg{
    {kName,
     std::string("diff A.json (B.json | ") + kPortUsage +
         " --id N) [--json]   compare two snapshots, or a snapshot with the sensor (exit 1: they differ)",
     runDiff}};

}  // namespace
}  // namespace talvex::cli
