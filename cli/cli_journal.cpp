#include "cli_journal.hpp"

#include <filesystem>
#include <optional>

#include "cli_text.hpp"
#include "command_start.hpp"
#include "talvex/acquisition/measurement_db.hpp"
#include "talvex/app_paths.hpp"
#include "talvex/records/session_journal.hpp"
#include "talvex/rtu_register_io.hpp"

namespace talvex::cli {
namespace {

// The data directory is known only once the command has opened it, so the journal's path is set at
// the end.
struct CliJournal {
    records::IdentityCache identities;
    records::JournalRecorder recorder{rtuRegisterIo(), identities};
    std::string operatorName;
};

CliJournal& cliJournal() {
    static CliJournal journal;
    return journal;
}

// The command's verdict where no procedure gave one (a write that was not read back).
std::optional<Outcome> outcomeOfExit(int exitCode) {
    switch (exitCode) {
        case kExitOk:
            return Outcome::Done;
        case kExitFailure:
            return Outcome::CommunicationFailure;
        case kExitRefused:
            return Outcome::Refused;
        default:
            return std::nullopt;
    }
}

}  // namespace

RegisterIo& sensorIo() {
    return cliJournal().recorder;
}

void setJournalOperator(std::string name) {
    cliJournal().operatorName = std::move(name);
}

int finishJournal(std::string_view command, int exitCode) {
    CliJournal& j = cliJournal();
    if (!j.recorder.wroteToSensor()) return exitCode;
    // A command that took no --data-dir journals to the default place, made on first use as the
    // window makes it.
    const std::filesystem::path dataDir = appPaths().dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    records::SessionJournal journal(acquisition::databasePath(dataDir.string()),
                                    "talvex-cli " + std::string(command));
    journal.setOperator(j.operatorName);
    std::string error;
    if (!journal.finish(j.recorder, false, outcomeOfExit(exitCode), error))
        note(command, cliText("IDS_Cli_JournalFailed", {error}));
    return exitCode;
}

}  // namespace talvex::cli
