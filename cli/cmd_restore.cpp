// talvex-cli restore: writes the coefficient blocks of a snapshot back into a sensor, with the
// import page's block writers (and the device page's for its coefficient pairs). It reads the sensor
// first: a snapshot of another model is refused, and only the chosen blocks that differ from what the
// sensor holds are written. Every check runs before the first write; --dry-run prints the writes.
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
#include "talvex/language.hpp"
#include "talvex/sensor_registers.hpp"
#include "talvex/snapshot/snapshot.hpp"

namespace talvex::cli {
namespace {

constexpr const char* kName = "restore";
const OptionTable kTable{
    {kPortOption, kBaudOption, {"id"}, {"blocks"}, kDataDirOption, kDryRunOption, {"yes", false}}, 1, 1};

int runRestore(const std::vector<std::string>& words) {
    int exitCode = 0;
    const auto args = startCommand(kName, words, kTable, exitCode);
    if (!args) return exitCode;
    std::string error;
    const bool dryRun = args->has("dry-run");
    const auto id = sensorIdOption(*args, "id", error);
    if (!id) return fail(kName, error, kExitUsage);
    if (const std::string problem = PortSession::usageProblem(*args); !problem.empty())
        return fail(kName, problem + " " + GetText("IDS_Cli_Restore_ReadsFirst"), kExitUsage);
    std::vector<const snapshot::Block*> chosen;
    if (const auto list = args->value("blocks")) {
        std::vector<std::string> names;
        if (!splitList(*list, names, error)) return fail(kName, "--blocks: " + error, kExitUsage);
    }
    if (error = snapshot::chooseBlocks(args->value("blocks").value_or(""), chosen); !error.empty())
        return fail(kName, "--blocks: " + error, kExitUsage);
    if (!openDataDir(kName, *args, exitCode)) return exitCode;  // language, and the journal's database

    const std::string& file = args->positional()[0];
    snapshot::Loaded loaded = snapshot::loadSnapshot(file);
    if (!loaded.ok()) return fail(kName, file + ": " + loaded.error, kExitUsage);
    const snapshot::Snapshot& saved = *loaded.snapshot;
    const QuestionPolicy policy = questionPolicy(*args);
    if (!dryRun && !questionsAnswerable(kName, policy, exitCode)) return exitCode;

    PortSession port(*args);
    if (!port.ok()) return fail(kName, port.error(), port.exitCode());
    SteadyPacer pacer;
    CliPrompter prompter(kName, policy);
    RegisterIo& io = sensorIo();
    // The model first, with reads alone: a snapshot of another model gets no request that writes.
    snapshot::Identity identity;
    if (const Outcome o = snapshot::readIdentity(io, pacer, *id, identity); o != Outcome::Done)
        return fail(kName, cliText("IDS_Cli_Snapshot_ReadFailed", {"identity", outcomeText(o)}),
                    outcomeExit(o));
    if (error = snapshot::checkTarget(saved, identity); !error.empty())
        return fail(kName, file + ": " + error, kExitUsage);
    const snapshot::TakeResult live = snapshot::take(io, pacer, prompter, *id, snapshot::utcNow());
    if (live.outcome != Outcome::Done)
        return fail(kName, cliText("IDS_Cli_Snapshot_ReadFailed", {live.failedAt, outcomeText(live.outcome)}),
                    outcomeExit(live.outcome));

    const std::vector<const snapshot::Block*> changed = snapshot::changedBlocks(saved, live.snapshot, chosen);
    std::vector<snapshot::PlannedBlock> plans;
    for (const snapshot::Block* b : changed) {
        plans.push_back(snapshot::planBlock(saved, *b));
        if (!plans.back().ok()) return fail(kName, file + ": " + plans.back().error, kExitUsage);
    }
    if (changed.empty()) {
        note(kName, cliText("IDS_Cli_Restore_NothingDiffers", {std::to_string(*id)}));
        return kExitOk;
    }
    if (dryRun) {
        for (const snapshot::PlannedBlock& p : plans) {
            std::printf("# %s\n", std::string(p.block->name).c_str());
            for (const auto& w : p.writes) std::printf("%d 0x%04X\n", w.address, w.value);
            std::printf("%d 0x%04X\n", sensor::reg::kCommit, p.commitCode);
        }
        return kExitOk;
    }
    using production::WriteOutcome;
    int worst = kExitOk;
    for (const snapshot::Block* b : changed) {
        prompter.setSubject(std::string(b->name));
        switch (snapshot::restoreBlock(io, pacer, prompter, *id, saved, *b)) {
            case WriteOutcome::CommunicationFailure:
                worst = kExitFailure;
                break;
            case WriteOutcome::Refused:
                if (worst == kExitOk) worst = kExitRefused;
                break;
            case WriteOutcome::Cancelled:
                return kExitFailure;
            default:
                break;
        }
        if (worst == kExitFailure) break;  // a lost request: the rest would likely be lost too
    }
    return worst;
}

const CommandRegistrar reg{{kName,
                            "restore FILE " + std::string(kPortUsage) +
                                " --id N [--blocks LIST] [--data-dir DIR] [--dry-run] [--yes]   write a "
                                "snapshot's coefficient blocks "
                                "back into a sensor",
                            runRestore}};

}  // namespace
}  // namespace talvex::cli
