// talvex-cli certificate: a sensor's calibration certificate as PDF, made from the journal of the
// data directory's SensorDB.db (no port: the journal holds everything it says).

#include <regex>
#include <string>
#include <vector>

#include "cli_text.hpp"
#include "command.hpp"
#include "command_start.hpp"
#include "talvex/acquisition/measurement_db.hpp"
#include "talvex/app_paths.hpp"
#include "talvex/language.hpp"
#include "talvex/output_file.hpp"
#include "talvex/records/certificate.hpp"
#include "talvex/records/certificate_pdf.hpp"
#include "talvex/records/sensor_journal.hpp"

namespace talvex::cli {
namespace {

constexpr const char* kName = "certificate";

int runCertificate(const std::vector<std::string>& words) {
    int exitCode = 0;
    const auto args = startCommand(
        kName, words, {{{"id"}, {"session"}, {"out"}, {"force", false}, kDataDirOption}}, exitCode);
    if (!args) return exitCode;
    std::string error;
    const auto id = sensorIdOption(*args, "id", error);
    if (!id) return fail(kName, error, kExitUsage);
    const std::string which = args->value("session").value_or("LAST");
    static const std::regex day(R"(\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01]))");
    if (which != "LAST" && !std::regex_match(which, day))
        return fail(kName, cliText("IDS_Cli_Certificate_BadSession", {which}), kExitUsage);
    if (!args->has("out")) return fail(kName, GetText("IDS_Cli_OutNeeded"), kExitUsage);
    const std::string path = *args->value("out");
    if (!openDataDir(kName, *args, exitCode)) return exitCode;
    const OutputRule rule{args->has("force")};
    if (const std::string refused = outputRefusalText(path, rule); !refused.empty())
        return fail(kName, refused, kExitUsage);

    records::SensorJournal journal(acquisition::databasePath(appPaths().dataDir.string()));
    std::vector<records::JournalEntry> entries;
    if (!journal.list({*id, ""}, entries)) return fail(kName, journal.lastError(), kExitFailure);
    const auto certificate = records::certificateFor(entries, *id, which, error);
    if (!certificate) return fail(kName, error, kExitFailure);
    std::string pdf;
    if (!records::certificatePdf(
            records::certificateHtml(*certificate, [](std::string_view key) { return GetText(key); }), pdf,
            error))
        return fail(kName, error, kExitFailure);
    OutputFile out;
    if (!out.open(path, rule) || !writeAll(out.fd(), pdf) || !out.commit())
        return fail(kName, cliText("IDS_Cli_CannotWrite", {path}), kExitFailure);
    note(kName, GetTextWith("IDS_Cert_Saved", {path}));
    return kExitOk;
}

const CommandRegistrar reg{
    {kName,
     "certificate --id N [--session LAST|DATE] --out FILE [--force] [--data-dir DIR]   "
     "a calibration certificate (PDF) from the journal",
     runCertificate}};

}  // namespace
}  // namespace talvex::cli
