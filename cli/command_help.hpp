// What "talvex-cli CMD --help" prints after the usage line: every option on a line of its own, the values
// it takes (from the tables the command itself uses), one example and the exit codes. English in every
// language, like the usage lines.
#pragma once

#include <string>
#include <string_view>

namespace talvex::cli {

// The help of command (without its usage line), ending in a newline; empty for a command without one.
std::string commandHelp(std::string_view command);

}  // namespace talvex::cli
