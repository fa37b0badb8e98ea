// One simulated sensor that answers at once, without the bench's flowmeter: what the tests of
// talvex-cli's sensor commands talk to (their program links talvex_sim).
#pragma once

#include <memory>
#include <string>

#include "talvex/sim/sim_bus.hpp"

namespace talvex::testing {

inline std::unique_ptr<sim::SimBus> startQuickBus(std::string& error, SensorModel model = SensorModel::KA) {
    sim::BusOptions o;
    o.sensors = {sim::defaultSensorConfig(1, model)};
    o.flowmeter = false;
    o.pace = false;
    o.timing.processing = sim::Millis(0);
    auto bus = std::make_unique<sim::SimBus>(o);
    if (!bus->start(&error)) return nullptr;
    return bus;
}

}  // namespace talvex::testing
