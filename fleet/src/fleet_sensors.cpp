#include "talvex/fleet/fleet_sensors.hpp"

#include <filesystem>

#include "talvex/channel_store.hpp"

namespace talvex::fleet {

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

}  // namespace

std::vector<FleetSensor> readFleetSensors(const std::string& dataDir) {
    const std::filesystem::path config = std::filesystem::path(dataDir) / "Config.ini";
    std::vector<FleetSensor> out;
    if (std::error_code ec; !std::filesystem::is_regular_file(config, ec)) return out;
    // A session of its own: the process's selected sensor and channel table stay as they are.
    Session session;
    ChannelStore store(session);
    store.LoadChannelStore(config);
    for (const NetworkRecord& network : store.records())
        for (const ChannelRecord& channel : network.channels) {
            if (channel.rows.empty()) continue;
            try {
                const int id = std::stoi(channel.rows.front().value);
                if (id < 1 || id > 247) continue;
                out.push_back({id, trimmed(channel.deviceMark), trimmed(channel.description)});
            } catch (...) {
                // A channel without a usable ID is not a sensor of the store.
            }
        }
    return out;
}

}  // namespace talvex::fleet
