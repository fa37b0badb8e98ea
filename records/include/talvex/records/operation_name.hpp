// What a list of register writes did to a sensor, in the journal's fixed words. The journal names an
// operation by its writes rather than by the page or command that sent them, so the same change reads
// the same from the window, the command line or a script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talvex::records {

struct SensorWrite {
    int address = 0;
    std::uint16_t value = 0;
};

// Whether writing value to address changes the sensor. Some writes only ask for something to read
// (a text item's code to 254, an option group to 160, the history read requests): those are not
// journaled.
bool changesSensor(int address, std::uint16_t value);

// "coefficients commit 1003", "text write 2573", "sensor ID change", "options", "run mode",
// "command 0x0011", "calibration", "calibration clear", "factory reset", "fine adjustment",
// "operation mode", "send interval", "energy", "storage interval", "clock", "data date",
// "parameters", "registers"; distinct words joined by ", " in the order of their first write.
std::string operationName(const std::vector<SensorWrite>& writes);

}  // namespace talvex::records
