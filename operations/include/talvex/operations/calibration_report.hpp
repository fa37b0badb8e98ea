// What a calibration step tells the register I/O it runs on about itself: the facts a record of it
// needs that the registers alone do not say (the type, the reference as the operator gave it, the
// value measured before). The journal's recorder listens; other register I/O ignores it.
#pragma once

#include <string>

#include "talvex/register_io.hpp"

namespace talvex {

struct CalibrationReport {
    int slave = 0;
    std::string type;       // talvex-cli calibrate --type name: "in-oil", "gas-phase", "pressure", ...
    int point = 1;          // 1, or 2 for the second point of a two-point run
    std::string reference;  // as the operator gave it
    std::string unit;       // "ppm", "kPa", ...
    std::string measured;   // the value read before the calibrate step ("as found"; "" when none)
};

class CalibrationListener {
  public:
    virtual void calibrationReported(const CalibrationReport& report) = 0;

  protected:
    ~CalibrationListener() = default;
};

inline void reportCalibration(RegisterIo& io, const CalibrationReport& report) {
    if (auto* listener = dynamic_cast<CalibrationListener*>(&io)) listener->calibrationReported(report);
}

}  // namespace talvex
