// What the window shows of a forwarder that ships this data directory's records to a central store
// (talvex-cli forward or poll --forward, in another process). Qt-free: the program fills it.
#pragma once

#include <functional>
#include <string>

namespace talvex::ui {

struct ForwarderState {
    bool present = false;     // a forwarder has shipped from this file
    std::string lastShipped;  // local time of its last commit
    long long backlog = 0;    // rows not yet shipped
    std::string lastError;    // empty while it works
};

using ForwarderStateSource = std::function<ForwarderState()>;

}  // namespace talvex::ui
