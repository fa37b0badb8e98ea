// talvex-cli: scriptable front end over the Talvex core.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli_journal.hpp"
#include "cli_text.hpp"
#include "command.hpp"
#include "command_help.hpp"
#include "talvex/language.hpp"
#include "talvex/version.hpp"

namespace talvex::cli {
std::vector<Command>& commands() {
    static std::vector<Command> all;
    return all;
}
}  // namespace talvex::cli

namespace {
void printUsage(std::FILE* out) {
    std::fprintf(out, "usage: talvex-cli [--operator NAME] <command> [options]\n\ncommands:\n");
    for (const auto& c : talvex::cli::commands()) std::fprintf(out, "  %s\n", c.usage.c_str());
    std::fprintf(out,
                 "\ntalvex-cli COMMAND --help explains a command's options with an example; --version\n");
}
}  // namespace

int main(int argc, char** argv) {
    using namespace talvex::cli;
    // Refusals of the arguments speak the default data directory's language; a command that opens its
    // data directory switches to the language found there.
    talvex::useDefaultDirLanguage();
    // Options of the whole program come before the command: "--operator NAME" names who makes the
    // changes the journal records (else the system user).
    int first = 1;
    if (first < argc && std::string_view(argv[first]) == "--operator") {
        if (first + 1 >= argc || argv[first + 1][0] == '\0' || argv[first + 1][0] == '-') {
            std::fprintf(stderr, "talvex-cli: %s\n",
                         cliText("IDS_Cli_OptionNeedsValue", {"operator"}).c_str());
            return 2;
        }
        setJournalOperator(argv[first + 1]);
        first += 2;
        if (first < argc && std::string_view(argv[first]) == "--operator") {
            std::fprintf(stderr, "talvex-cli: %s\n", cliText("IDS_Cli_OptionTwice", {"operator"}).c_str());
            return 2;
        }
    }
    if (argc <= first) {
        printUsage(stderr);
        return 2;
    }
    const std::string name = argv[first];
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(stdout);
        return 0;
    }
    if (name == "--version") {
        std::printf("talvex-cli %.*s\n", static_cast<int>(talvex::version().size()),
                    talvex::version().data());
        return 0;
    }
    for (const auto& c : commands()) {
        if (c.name != name) continue;
        std::vector<std::string> words(argv + first + 1, argv + argc);
        // "talvex-cli CMD --help" prints that command's usage, whatever else is on the line.
        if (std::find(words.begin(), words.end(), "--help") != words.end()) {
            std::printf("usage: talvex-cli %s\n%s", c.usage.c_str(), commandHelp(c.name).c_str());
            return 0;
        }
        return finishJournal(c.name, c.run(words));
    }
    std::fprintf(stderr, "talvex-cli: %s\n", cliText("IDS_Cli_UnknownCommand", {name}).c_str());
    printUsage(stderr);
    return 2;
}
