// Keeps a forwarder going: ships what is new, follows the file, and waits out a store that cannot be
// reached with growing pauses (1, 2, 5, 10, 30, 60 s), saying so once when it starts and once when it
// ends. Used by `talvex-cli forward` and, on a thread of its own, by `talvex-cli poll --forward`.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "talvex/fleet/forwarder.hpp"

namespace talvex::fleet {

class ForwardLoop {
  public:
    using Say = std::function<void(const std::string&)>;
    ForwardLoop(Forwarder& forwarder, Say say) : forwarder_(forwarder), say_(std::move(say)) {}

    // Until stop(). A failure that waiting cannot heal (no rights, a newer schema) ends it with
    // false when giveUpOnFatal, else it is retried at the longest pause like an outage.
    bool run(bool giveUpOnFatal);
    // Wakes a pause at once and ends run() after the batch in flight.
    void stop();
    // The same from a signal handler (only an atomic store): seen within a tenth of a second.
    void requestStop() { stopRequested_.store(true); }
    // Time between looks for new rows while up to date.
    void setFollowInterval(std::chrono::milliseconds interval) { follow_ = interval; }

  private:
    bool pause(std::chrono::milliseconds d);

    Forwarder& forwarder_;
    Say say_;
    std::chrono::milliseconds follow_{1000};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::atomic<bool> stopRequested_{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace talvex::fleet
