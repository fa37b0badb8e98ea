// talvex-cli's journal: every command sends its requests through one recorder, and once the command
// has ended what it changed on a sensor goes to the SensorJournal of the data directory's
// SensorDB.db, with the command's verdict (its exit code) where the procedures did not give one.
#pragma once

#include <string>
#include <string_view>

#include "talvex/register_io.hpp"

namespace talvex::cli {

// The register I/O every command talks to its sensors through (the RTU link, recorded).
RegisterIo& sensorIo();
// The operator the entries name (--operator NAME before the command); else the system user.
void setJournalOperator(std::string name);
// Stores the entries of what the command changed and returns exitCode unchanged; an entry that
// could not be stored is said on stderr ("talvex-cli CMD: ...").
int finishJournal(std::string_view command, int exitCode);

}  // namespace talvex::cli
