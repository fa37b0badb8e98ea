// Talvex's own alarm thresholds per channel, kept in Config.ini beside the channels: a section of
// its own, [AlarmThresholds], one key per channel of the channel table ("Channel1" .. "Channel48"),
// the value "H2,ROC,TEMP" (ppm, ppm per day, degC), each empty where the sensor's own threshold
// (its registers) applies. The channel keys of the network sections are not touched, and the
// channel store does not read this section as a network.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace talvex {

inline constexpr std::string_view kAlarmThresholdSection = "AlarmThresholds";

struct ChannelThresholds {
    std::optional<double> hydrogen;     // ppm
    std::optional<double> rate;         // ppm per day
    std::optional<double> temperature;  // degC
    bool operator==(const ChannelThresholds&) const = default;
};

// One threshold as typed or stored: empty (blanks allowed) is none; a decimal number is the
// threshold; anything else is refused (nullopt).
std::optional<std::optional<double>> parseThresholdText(std::string_view text);
std::string thresholdText(const std::optional<double>& value);

// "500,,80" <-> thresholds; a value that does not parse leaves that kind empty.
ChannelThresholds parseChannelThresholds(std::string_view value);
std::string formatChannelThresholds(const ChannelThresholds& t);

// Every channel's thresholds from the file (a channel without a key has none of its own).
std::map<int, ChannelThresholds> loadChannelThresholds(const std::filesystem::path& configFile);
// Writes one channel's thresholds into the file, leaving every other line as it was; false with
// error set when the file could not be written.
bool saveChannelThresholds(const std::filesystem::path& configFile, int channel, const ChannelThresholds& t,
                           std::string* error = nullptr);

}  // namespace talvex
