// talvex-cli snapshot: every readable setting of one sensor (device parameters, option groups,
// texts, every coefficient block) into a JSON file that diff compares and restore writes back.
#include <string>
#include <vector>

#include "cli_journal.hpp"
#include "cli_prompter.hpp"
#include "cli_text.hpp"
#include "command.hpp"
#include "command_start.hpp"
#include "device_cli.hpp"
#include "port_option.hpp"
#include "talvex/language.hpp"
#include "talvex/output_file.hpp"
#include "talvex/snapshot/snapshot.hpp"

namespace talvex::cli {
namespace {

constexpr const char* kName = "snapshot";

int runSnapshot(const std::vector<std::string>& words) {
    int exitCode = 0;
    const auto args = startCommand(
        kName, words, {{kPortOption, kBaudOption, {"id"}, {"out"}, {"force", false}, kDataDirOption}},
        exitCode);
    if (!args) return exitCode;
    std::string error;
    const auto id = sensorIdOption(*args, "id", error);
    if (!id) return fail(kName, error, kExitUsage);
    if (!args->has("out")) return fail(kName, GetText("IDS_Cli_OutNeeded"), kExitUsage);
    if (const std::string problem = PortSession::usageProblem(*args); !problem.empty())
        return fail(kName, problem, kExitUsage);
    const std::string path = *args->value("out");
    if (!openDataDir(kName, *args, exitCode)) return exitCode;
    const OutputRule rule{args->has("force")};
    if (const std::string refused = outputRefusalText(path, rule); !refused.empty())
        return fail(kName, refused, kExitUsage);

    PortSession port(*args);
    if (!port.ok()) return fail(kName, port.error(), port.exitCode());
    SteadyPacer pacer;
    CliPrompter prompter(kName);
    const snapshot::TakeResult taken = snapshot::take(sensorIo(), pacer, prompter, *id, snapshot::utcNow());
    if (taken.outcome != Outcome::Done)
        return fail(kName,
                    cliText("IDS_Cli_Snapshot_ReadFailed", {taken.failedAt, outcomeText(taken.outcome)}),
                    outcomeExit(taken.outcome));
    OutputFile out;
    if (!out.open(path, rule) || !writeAll(out.fd(), snapshot::toJson(taken.snapshot)) || !out.commit())
        return fail(kName, cliText("IDS_Cli_CannotWrite", {path}), kExitFailure);
    const snapshot::Identity& who = taken.snapshot.identity;
    note(kName, cliText("IDS_Cli_Snapshot_Written", {std::to_string(*id), who.model, who.serial, path}));
    return kExitOk;
}

const CommandRegistrar reg{{kName,
                            std::string("snapshot ") + kPortUsage +
                                " --id N --out FILE [--force] [--data-dir DIR]   every readable setting of a "
                                "sensor into a JSON file",
                            runSnapshot}};

}  // namespace
}  // namespace talvex::cli
