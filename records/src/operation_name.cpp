#include "talvex/records/operation_name.hpp"

#include <algorithm>
#include <cstdio>

#include "talvex/history_registers.hpp"
#include "talvex/sensor_registers.hpp"

namespace talvex::records {
namespace {

namespace reg = sensor::reg;

bool within(int address, int first, int count) {
    return address >= first && address < first + count;
}

bool isOptionGroupSelection(std::uint16_t value) {
    for (int group = 1; group <= sensor::kOptionGroups; ++group)
        if (value == sensor::selectOptionGroup(group)) return true;
    return false;
}

std::string hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

// The word for one write; empty for the staged values and text windows that the commit or text
// write after them names.
std::string wordOf(const SensorWrite& w) {
    const int a = w.address;
    if (a == reg::kCommit) return "coefficients commit " + std::to_string(w.value);
    if (a == reg::kTextItem) return "text write " + std::to_string(w.value);
    if (a == reg::kSensorId) return "sensor ID change";
    if (a == reg::kCommand) {
        if (sensor::isOptionCommand(w.value)) return "options";
        if (sensor::isRunMode(w.value)) return "run mode";
        return "command " + hex4(w.value);
    }
    if (a == reg::kCalibration1 || a == reg::kCalibration2 || within(a, reg::kCalReferenceHigh, 4))
        return "calibration";
    if (a == reg::kReset)
        return w.value == sensor::kResetRestoreFactory ? "factory reset" : "calibration clear";
    for (const sensor::FineAdjust& f : sensor::kFineAdjust)
        if (a == f.address) return "fine adjustment";
    if (a == reg::kOperationMode) return "operation mode";
    if (a == reg::kSendInterval) return "send interval";
    if (a == reg::kEnergy) return "energy";
    if (a == sensor::history::kStorageInterval) return "storage interval";
    if (within(a, reg::kClockMonthDay, 4)) return "clock";
    if (a == reg::kDataDate || a == reg::kDataDateYear) return "data date";
    if (within(a, reg::kRangeLow, reg::kSensorId - reg::kRangeLow) || within(a, reg::kAlarmHydrogen, 5))
        return "parameters";
    if (within(a, reg::kStaging1, reg::kStaging1Count) || within(a, reg::kStaging2, reg::kStaging2Count) ||
        within(a, reg::kStaging3, reg::kStaging3Count) || within(a, reg::kProductModel, 50) ||
        within(a, reg::kTextWindow, sensor::kText20Registers))
        return "";
    return "registers";
}

}  // namespace

bool changesSensor(int address, std::uint16_t value) {
    if (address == reg::kTextItem) return sensor::findTextWrite(value) != nullptr;
    if (address == reg::kCommand) return !isOptionGroupSelection(value);
    return address != sensor::history::kRequestedCountHigh &&
           address != sensor::history::kRequestedCountLow && address != sensor::history::kStart;
}

std::string operationName(const std::vector<SensorWrite>& writes) {
    std::vector<std::string> words;
    bool staged = false;
    for (const SensorWrite& w : writes) {
        const std::string word = wordOf(w);
        if (word.empty()) staged = true;
        if (word.empty() || std::find(words.begin(), words.end(), word) != words.end()) continue;
        words.push_back(word);
    }
    // Staged registers or a text window written without the commit that takes them.
    if (words.empty() && staged) words.push_back("registers");
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : ", ") + word;
    return out;
}

}  // namespace talvex::records
