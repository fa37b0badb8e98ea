#include "talvex/alarm_threshold_config.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "talvex/channel_table.hpp"
#include "talvex/ini_file.hpp"

namespace talvex {
namespace {

std::string keyOf(int channel) {
    return "Channel" + std::to_string(channel);
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::optional<double>> parseThresholdText(std::string_view text) {
    const std::string s(trimmed(text));
    if (s.empty()) return std::optional<double>{};
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    // Decimal only: no hexadecimal, no infinity or NaN, nothing after the number.
    if (*end || errno == ERANGE || !std::isfinite(v) || s.find_first_of("xXnNiI") != std::string::npos)
        return std::nullopt;
    return std::optional<double>{v};
}

std::string thresholdText(const std::optional<double>& value) {
    if (!value) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", *value);
    return buf;
}

ChannelThresholds parseChannelThresholds(std::string_view value) {
    ChannelThresholds t;
    std::optional<double>* slots[] = {&t.hydrogen, &t.rate, &t.temperature};
    for (std::optional<double>* slot : slots) {
        const auto comma = value.find(',');
        if (const auto v = parseThresholdText(value.substr(0, comma))) *slot = *v;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return t;
}

std::string formatChannelThresholds(const ChannelThresholds& t) {
    return thresholdText(t.hydrogen) + "," + thresholdText(t.rate) + "," + thresholdText(t.temperature);
}

std::map<int, ChannelThresholds> loadChannelThresholds(const std::filesystem::path& configFile) {
    std::map<int, ChannelThresholds> out;
    const IniFile ini = IniFile::load(configFile);
    for (int n = 1; n <= kChannelCount; ++n)
        if (const auto v = ini.value(kAlarmThresholdSection, keyOf(n))) {
            ChannelThresholds t = parseChannelThresholds(*v);
            if (t != ChannelThresholds{}) out[n] = t;
        }
    return out;
}

bool saveChannelThresholds(const std::filesystem::path& configFile, int channel, const ChannelThresholds& t,
                           std::string* error) {
    IniFile::LoadResult loaded;
    IniFile ini = IniFile::load(configFile, &loaded);
    if (loaded.status == IniFile::LoadStatus::Unreadable) {
        if (error) *error = loaded.error;
        return false;
    }
    ini.writeString(kAlarmThresholdSection, keyOf(channel), formatChannelThresholds(t));
    return ini.save(configFile, error);
}

}  // namespace talvex
