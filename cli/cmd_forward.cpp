// talvex-cli forward: ships the data directory's SensorDB.db into the central PostgreSQL store. With
// --once it ships what is new and ends; otherwise it follows the file until SIGINT or SIGTERM.
// Messages on stderr; nothing on stdout but the summary of --once (--json: one object).
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli_text.hpp"
#include "command.hpp"
#include "command_start.hpp"
#include "forward_options.hpp"
#include "talvex/acquisition/measurement_db.hpp"
#include "talvex/app_paths.hpp"
#include "talvex/fleet/forward_loop.hpp"
#include "talvex/language.hpp"

namespace talvex::cli {
namespace {

constexpr const char* kName = "forward";

fleet::ForwardLoop* gLoop = nullptr;
void onSignal(int) {
    if (gLoop) gLoop->requestStop();
}

int runForward(const std::vector<std::string>& words) {
    int exitCode = 0;
    const auto args = startCommand(
        kName, words, {{{"to"}, {"gateway"}, {"once", false}, {"batch"}, kDataDirOption, kJsonOption}},
        exitCode);
    if (!args) return exitCode;
    if (!args->has("to")) return fail(kName, cliText("IDS_Cli_OptionRequired", {"to"}), kExitUsage);
    if (args->has("json") && !args->has("once"))
        return fail(kName, GetText("IDS_Fleet_JsonNeedsOnce"), kExitUsage);
    fleet::ForwarderOptions options;
    std::string error;
    if (!forwardOptionsFrom(*args, "to", options, error)) return fail(kName, error, kExitUsage);
    if (!openDataDir(kName, *args, exitCode)) return exitCode;
    options.dataDir = appPaths().dataDir.string();

    fleet::Forwarder forwarder(options);
    const auto say = [](const std::string& text) { note(kName, text); };
    forwarder.setLog(say);
    if (args->has("once")) {
        const fleet::StepResult r = forwarder.drain();
        if (r.kind == fleet::StepResult::Kind::Failed) {
            forwarder.recordError(r.error);
            return fail(kName, GetTextWith("IDS_Fleet_Failed", {r.error}), kExitFailure);
        }
        if (args->has("json"))
            std::printf("{\"read\":%lld,\"inserted\":%lld,\"bad_values\":%lld,\"skipped\":%lld}\n",
                        static_cast<long long>(r.read), static_cast<long long>(r.inserted),
                        static_cast<long long>(r.badValues), static_cast<long long>(r.skipped));
        else
            note(kName,
                 GetTextWith("IDS_Fleet_Shipped", {std::to_string(r.read), std::to_string(r.inserted)}));
        return kExitOk;
    }
    fleet::ForwardLoop loop(forwarder, say);
    gLoop = &loop;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    const bool ok = loop.run(true);
    gLoop = nullptr;
    return ok ? kExitOk : kExitFailure;
}

const CommandRegistrar reg{
    {kName, "forward --to URL [--gateway NAME] [--once [--json]] [--batch N] [--data-dir DIR]", runForward}};

}  // namespace
}  // namespace talvex::cli
