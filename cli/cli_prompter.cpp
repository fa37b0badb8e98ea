#include "cli_prompter.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "cli_text.hpp"
#include "command_start.hpp"

namespace talvex::cli {

QuestionPolicy questionPolicy(const Args& args) {
    if (args.has("yes")) return QuestionPolicy::Yes;
    return ::isatty(STDIN_FILENO) ? QuestionPolicy::Terminal : QuestionPolicy::Refuse;
}

bool questionsAnswerable(std::string_view command, QuestionPolicy policy, int& exitCode) {
    if (policy != QuestionPolicy::Refuse) return true;
    exitCode = fail(command, cliText("IDS_Cli_YesNeeded"), kExitUsage);
    return false;
}

CliPrompter::CliPrompter(std::string_view command, QuestionPolicy policy, Shown shown)
    : command_(command), policy_(policy), shown_(shown) {}

void CliPrompter::print(const std::string& text, std::string_view end) const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t stop = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, stop - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(std::move(line));
        start = stop + 1;
    }
    if (lines.empty()) lines.emplace_back();
    const std::string prefix = "talvex-cli " + command_ + ": " + (subject_.empty() ? "" : subject_ + ": ");
    for (std::size_t i = 0; i < lines.size(); ++i)
        std::fprintf(stderr, "%s%s%s", prefix.c_str(), lines[i].c_str(),
                     i + 1 < lines.size() ? "\n" : std::string(end).c_str());
    std::fflush(stderr);
}

void CliPrompter::message(const std::string& text, Icon icon) {
    messages_.push_back(text);
    const bool failure = icon == Icon::Warning || icon == Icon::Stop;
    if (!failure && shown_ == Shown::FailuresOnly) return;
    print(failure ? cliText("IDS_Cli_Warning", {shown(text)}) : shown(text));
}

bool CliPrompter::question(const std::string& text) {
    switch (policy_) {
        case QuestionPolicy::Yes:
            print(shown(text), " [y/N] y\n");
            return true;
        case QuestionPolicy::Terminal: {
            print(shown(text), " [y/N] ");
            std::string answer;
            if (!std::getline(std::cin, answer)) return false;
            return answer == "y" || answer == "Y" || answer == "yes";
        }
        case QuestionPolicy::Refuse:
            break;
    }
    print(shown(text));
    print(cliText("IDS_Cli_YesNeeded"));
    return false;
}

bool CliPrompter::waitForEnter(const std::string& text) {
    if (policy_ == QuestionPolicy::Yes) return true;
    print(shown(text));
    if (policy_ == QuestionPolicy::Refuse) {
        print(cliText("IDS_Cli_YesNeeded"));
        return false;
    }
    std::string line;
    return static_cast<bool>(std::getline(std::cin, line));
}

void CliPrompter::log(const std::string& line) {
    print(shown(line));
}

}  // namespace talvex::cli
