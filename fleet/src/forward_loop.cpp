#include "talvex/fleet/forward_loop.hpp"

#include <algorithm>
#include <iterator>

#include "talvex/language.hpp"

namespace talvex::fleet {

namespace {
constexpr int kPausesS[] = {1, 2, 5, 10, 30, 60};
}

void ForwardLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
}

bool ForwardLoop::pause(std::chrono::milliseconds d) {
    const auto until = std::chrono::steady_clock::now() + d;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopped_ || stopRequested_.load()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return true;
        wake_.wait_for(
            lock, std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(100)));
    }
}

bool ForwardLoop::run(bool giveUpOnFatal) {
    int failures = 0;
    std::string saidError;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopped_ || stopRequested_.load()) return true;
        }
        const StepResult r = forwarder_.step();
        if (r.kind != StepResult::Kind::Failed) {
            if (failures) say_(GetText("IDS_Fleet_Reached"));
            failures = 0;
            saidError.clear();
            if (r.kind == StepResult::Kind::Shipped) continue;
            if (!pause(follow_)) return true;
            continue;
        }
        if (r.fatal && giveUpOnFatal) {
            say_(GetTextWith("IDS_Fleet_Failed", {r.error}));
            forwarder_.recordError(r.error);
            return false;
        }
        // Said once per outage (and again when the reason changes), not at every retry.
        if (failures == 0 || r.error != saidError) {
            say_(GetTextWith("IDS_Fleet_Unreachable", {r.error}));
            forwarder_.recordError(r.error);
            saidError = r.error;
        }
        const int at = r.fatal ? static_cast<int>(std::size(kPausesS)) - 1
                               : std::min<int>(failures, static_cast<int>(std::size(kPausesS)) - 1);
        ++failures;
        if (!pause(std::chrono::seconds(kPausesS[at]))) return true;
    }
}

}  // namespace talvex::fleet
