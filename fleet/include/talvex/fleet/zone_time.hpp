// The stored Timestamp texts are the gateway's local wall-clock time without an offset. The central
// store needs instants: this turns a local text into UTC seconds in the process's time zone (TZ).
//
// In the hour repeated when the clocks go back, one text names two instants. Records arrive in time
// order, so per sensor the first pass through the hour is summer time and a text that would go back
// behind the sensor's previous record is the second pass (standard time). A text in the hour skipped
// when the clocks go forward names no instant; it is read with the offset before the change, as
// mktime does.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace talvex::fleet {

// Every instant a local civil time can name in this zone: one, or two in a repeated hour (earlier
// first). nullopt for a text that is no time.
struct LocalCandidates {
    std::int64_t earlier = 0, later = 0;
    bool ambiguous = false;
};
std::optional<LocalCandidates> localCandidates(const std::string& timestamp);
// The same for civil seconds (the wall time counted as if it were UTC).
std::optional<LocalCandidates> localCandidates(std::int64_t civil);

// Chooses between the candidates in record order, per sensor.
class ZoneClock {
  public:
    std::optional<std::int64_t> toUtc(int sensor, std::string_view timestamp);
    // The last instant chosen per sensor: kept with the watermark so that a forwarder that restarts
    // inside a repeated hour chooses as before.
    const std::map<int, std::int64_t>& lastInstants() const { return last_; }
    void setLastInstants(std::map<int, std::int64_t> last) { last_ = std::move(last); }
    std::string saveState() const;
    void loadState(const std::string& text);

  private:
    // mktime costs microseconds and a forwarder converts a million texts in a catch-up; the zone's
    // offsets hold for a whole hour nearly always, so they are looked up once per local hour. An hour
    // whose start and end disagree (a change inside it) is converted text by text.
    struct HourOffsets {
        bool uniform = false;
        LocalCandidates offsets;  // instant minus civil seconds
    };
    std::optional<LocalCandidates> candidates(std::int64_t civil);

    std::map<int, std::int64_t> last_;
    std::unordered_map<std::int64_t, HourOffsets> hours_;
};

// "2026-10-25 00:30:00+00" for COPY and logs.
std::string formatUtc(std::int64_t seconds);

}  // namespace talvex::fleet
