// The sensors a gateway polls, as the central store's talvex.sensor lists them: from the data
// directory's Config.ini, read only (a forwarder never writes the channel settings).
#pragma once

#include <string>
#include <vector>

namespace talvex::fleet {

struct FleetSensor {
    int id = 0;
    std::string model;        // the channel's device mark
    std::string description;  // the channel's description
};

// Empty when Config.ini is missing or names no sensor.
std::vector<FleetSensor> readFleetSensors(const std::string& dataDir);

}  // namespace talvex::fleet
