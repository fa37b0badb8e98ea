// The window's alarm monitor against the simulator: it reads a sensor's own thresholds as a sensor
// operation (through the link's operation slot, never while another operation holds it), evaluates
// the polls it is given on its own thread, stores the events and hands them over.
#include "talvex/acquisition/alarm_monitor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "talvex/rtu_register_io.hpp"
#include "talvex/sensor_registers.hpp"
#include "talvex/testing/sim_link.hpp"
#include "talvex/testing/temp_dir.hpp"

namespace talvex::acquisition {
namespace {

class Collected {
  public:
    explicit Collected(AlarmMonitor& m) : monitor_(m) {
        m.setEventsHook([this] {
            std::lock_guard lock(mutex_);
            for (AlarmEvent& e : monitor_.takeEvents())
                words_.push_back(std::string(alarmStateName(e.state)) + ":" +
                                 std::string(alarmKindName(e.kind)) +
                                 (e.threshold != 0 ? "@" + std::to_string(int(e.threshold)) : "") +
                                 (e.by.empty() ? "" : "/" + e.by));
            changed_.notify_all();
        });
    }
    ~Collected() { monitor_.setEventsHook({}); }
    // The events so far, once there are at least n (a guard against a hang, not a timing).
    std::vector<std::string> wait(std::size_t n) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return words_.size() >= n; });
        return words_;
    }

  private:
    AlarmMonitor& monitor_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> words_;
};

Measurement poll(float h2, std::uint16_t status) {
    Measurement m;
    m.sensorId = 1;
    m.time = {2026, 12, 11, 10, 0, 0};
    m.h2dg = h2;
    m.runStatus = status;
    return m;
}

TEST(AlarmMonitor, TheSensorsThresholdsAreReadInTheOperationSlotAndNotWhileAnotherHoldsIt) {
    testing::SimLink link(testing::quietBus({sim::defaultSensorConfig(1, SensorModel::KA)}));
    ASSERT_TRUE(link.linkOpen());
    testing::TempDir dir;
    LinkArbiter arbiter;
    arbiter.connected();
    std::atomic<double> clock{100};
    AlarmMonitorOptions o;
    o.databasePath = dir.file("SensorDB.db");
    o.io = &rtuRegisterIo();
    o.arbiter = &arbiter;
    o.operationName = "alarm thresholds";
    o.seconds = [&] { return clock.load(); };
    AlarmMonitor monitor(o);
    Collected events(monitor);

    // Another operation holds the slot: the monitor does not wait for it, the hydrogen over the
    // sensor's 500 ppm raises nothing yet, and the sensor's own alarm bit is told all the same.
    {
        LinkHold other = arbiter.tryOperation(HoldKind::Standard, "history");
        ASSERT_TRUE(other.active());
        const Measurement m = poll(600, sensor::reg::kStatusAlarm1);
        monitor.post(1, &m, "2026-12-11 10:00:00");
        EXPECT_EQ(events.wait(1), std::vector<std::string>{"raise:status1"});
        EXPECT_FALSE(monitor.sensorThresholds(1));
    }
    // Asked again only after the pause; then read, and in force at once.
    const Measurement m = poll(600, 0);
    monitor.post(1, &m, "2026-12-11 10:00:01");
    EXPECT_EQ(events.wait(2).size(), 2u);
    EXPECT_FALSE(monitor.sensorThresholds(1));
    clock = 100 + o.rereadSeconds;
    monitor.post(1, &m, "2026-12-11 10:00:31");
    EXPECT_EQ(events.wait(3), (std::vector<std::string>{"raise:status1", "clear:status1", "raise:h2@500"}));
    ASSERT_TRUE(monitor.sensorThresholds(1));
    EXPECT_EQ(monitor.sensorThresholds(1)->hydrogen, 500);

    // A threshold of Talvex's own wins over the sensor's for its kind only.
    monitor.setOwnThresholds(1, {700, std::nullopt, std::nullopt});
    EXPECT_EQ(monitor.thresholdsInForce(1).hydrogen, 700);
    EXPECT_EQ(monitor.thresholdsInForce(1).rate, monitor.sensorThresholds(1)->rate);

    monitor.acknowledge(1, AlarmKind::Hydrogen, "operator", "2026-12-11 10:01:00");
    EXPECT_EQ(events.wait(4).back(), "ack:h2/operator");
    EXPECT_EQ(monitor.unstoredEvents(), 0u);
}

}  // namespace
}  // namespace talvex::acquisition
