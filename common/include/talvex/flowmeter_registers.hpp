// The mass-flow controller on the calibration bench, beside the sensors on the same line. The
// calibration drives it; the journal recognises its writes as the flow of a calibration, not as a
// change to a sensor.
#pragma once

namespace talvex::flowmeter {

inline constexpr int kSlave = 200;         // the mass-flow controller's fixed address
inline constexpr int kSetpoint = 2053;     // 2053-2054: u32 high word first, 0.001 mL/min; function 16
inline constexpr int kTemperature = 2102;  // u16, 0.01 degC
inline constexpr int kMassFlow = 2103;     // u16, mL/min

}  // namespace talvex::flowmeter
