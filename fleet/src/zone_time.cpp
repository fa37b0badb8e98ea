#include "talvex/fleet/zone_time.hpp"

#include <cstdio>
#include <ctime>
#include <sstream>

#include "talvex/acquisition/measurement.hpp"

namespace talvex::fleet {

namespace {

// mktime with a fixed idea of summer time; the result counts only when it names the same wall time.
std::optional<std::int64_t> mktimeAs(const std::tm& wall, int isdst) {
    std::tm t = wall;
    t.tm_isdst = isdst;
    const std::time_t r = std::mktime(&t);
    if (r == static_cast<std::time_t>(-1)) return std::nullopt;
    std::tm back{};
    if (!localtime_r(&r, &back)) return std::nullopt;
    if (back.tm_year != wall.tm_year || back.tm_mon != wall.tm_mon || back.tm_mday != wall.tm_mday ||
        back.tm_hour != wall.tm_hour || back.tm_min != wall.tm_min || back.tm_sec != wall.tm_sec)
        return std::nullopt;
    return static_cast<std::int64_t>(r);
}

}  // namespace

std::optional<LocalCandidates> localCandidates(const std::string& timestamp) {
    const auto civil = acquisition::civilSeconds(timestamp);
    if (!civil) return std::nullopt;
    return localCandidates(static_cast<std::int64_t>(*civil));
}

std::optional<LocalCandidates> localCandidates(std::int64_t civil) {
    const std::time_t c = static_cast<std::time_t>(civil);
    std::tm wall{};
    if (!gmtime_r(&c, &wall)) return std::nullopt;
    const auto standard = mktimeAs(wall, 0), summer = mktimeAs(wall, 1);
    LocalCandidates out;
    if (standard && summer && *standard != *summer) {
        out.earlier = std::min(*standard, *summer);
        out.later = std::max(*standard, *summer);
        out.ambiguous = true;
    } else if (standard || summer) {
        out.earlier = out.later = standard ? *standard : *summer;
    } else {
        // Skipped by a change to summer time: let mktime move it past the gap.
        std::tm t = wall;
        t.tm_isdst = -1;
        const std::time_t r = std::mktime(&t);
        if (r == static_cast<std::time_t>(-1)) return std::nullopt;
        out.earlier = out.later = static_cast<std::int64_t>(r);
    }
    return out;
}

std::optional<LocalCandidates> ZoneClock::candidates(std::int64_t civil) {
    const std::int64_t hour = civil >= 0 ? civil / 3600 : (civil - 3599) / 3600;
    auto it = hours_.find(hour);
    if (it == hours_.end()) {
        if (hours_.size() > 4096) hours_.clear();
        HourOffsets h;
        const auto start = localCandidates(hour * 3600), end = localCandidates(hour * 3600 + 3599);
        if (start && end && start->ambiguous == end->ambiguous &&
            start->earlier - hour * 3600 == end->earlier - (hour * 3600 + 3599) &&
            start->later - hour * 3600 == end->later - (hour * 3600 + 3599)) {
            h.uniform = true;
            h.offsets = {start->earlier - hour * 3600, start->later - hour * 3600, start->ambiguous};
        }
        it = hours_.emplace(hour, h).first;
    }
    if (!it->second.uniform) return localCandidates(civil);
    const LocalCandidates& o = it->second.offsets;
    return LocalCandidates{civil + o.earlier, civil + o.later, o.ambiguous};
}

std::optional<std::int64_t> ZoneClock::toUtc(int sensor, std::string_view timestamp) {
    const auto civil = acquisition::civilSeconds(timestamp);
    if (!civil) return std::nullopt;
    const auto c = candidates(static_cast<std::int64_t>(*civil));
    if (!c) return std::nullopt;
    std::int64_t chosen = c->earlier;
    if (c->ambiguous) {
        const auto last = last_.find(sensor);
        if (last != last_.end() && c->earlier <= last->second && c->later > last->second) chosen = c->later;
    }
    last_[sensor] = chosen;
    return chosen;
}

std::string ZoneClock::saveState() const {
    std::string out;
    for (const auto& [sensor, t] : last_) out += std::to_string(sensor) + "=" + std::to_string(t) + ";";
    return out;
}

void ZoneClock::loadState(const std::string& text) {
    last_.clear();
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ';')) {
        const auto eq = item.find('=');
        if (eq == std::string::npos) continue;
        try {
            last_[std::stoi(item.substr(0, eq))] = std::stoll(item.substr(eq + 1));
        } catch (...) {
            // A damaged state only costs the choice inside a repeated hour.
        }
    }
}

std::string formatUtc(std::int64_t seconds) {
    // By hand: snprintf was a tenth of a forwarder's time.
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm u{};
    gmtime_r(&t, &u);
    std::string out = "0000-00-00 00:00:00+00";
    auto put = [&out](std::size_t at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[at + static_cast<std::size_t>(i)] = char('0' + value % 10);
    };
    const int year = u.tm_year + 1900;
    if (year < 0 || year > 9999) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d+00", year, u.tm_mon + 1, u.tm_mday,
                      u.tm_hour, u.tm_min, u.tm_sec);
        return buf;
    }
    put(0, year, 4);
    put(5, u.tm_mon + 1, 2);
    put(8, u.tm_mday, 2);
    put(11, u.tm_hour, 2);
    put(14, u.tm_min, 2);
    put(17, u.tm_sec, 2);
    return out;
}

}  // namespace talvex::fleet
