// The alarm engine of a running workbench: fed by the poller, evaluated on a thread of its own.
//
// The poller's hook only queues the poll (post()); the monitor's thread evaluates it, stores every
// event in the AlarmEvent table and tells the front end through its events hook, from which the
// front end only posts. Acknowledgements take the same queue, so the engine and the table see one
// thread. The thresholds in force for a sensor are Talvex's own per sensor where set, else the
// sensor's own (registers 152..156), which the monitor reads once per sensor under an operation
// hold of the link arbiter, the first time the sensor answers.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "talvex/acquisition/acquisition_engine.hpp"
#include "talvex/acquisition/alarm_db.hpp"
#include "talvex/acquisition/alarm_engine.hpp"
#include "talvex/acquisition/link_arbiter.hpp"
#include "talvex/register_io.hpp"

namespace talvex::acquisition {

// Reads the sensor's own thresholds (registers 152..156); the RTU result code, 0 on success.
int readSensorThresholds(RegisterIo& io, int slave, AlarmThresholds& out);

struct AlarmMonitorOptions {
    std::string databasePath;         // SensorDB.db; empty: events are not stored
    AlarmSettings settings;           // hysteresis, minimum duration, missed polls
    RegisterIo* io = nullptr;         // reads the sensor's thresholds; none: only Talvex's own count
    LinkArbiter* arbiter = nullptr;   // the reads take its operation slot (required with io)
    std::string operationName;        // what another operation is told is running
    std::function<double()> seconds;  // monotonic seconds; empty: the steady clock
    double rereadSeconds = 30;        // a sensor whose thresholds could not be read is asked again after this
};

class AlarmMonitor {
  public:
    explicit AlarmMonitor(AlarmMonitorOptions options);
    ~AlarmMonitor();
    AlarmMonitor(const AlarmMonitor&) = delete;
    AlarmMonitor& operator=(const AlarmMonitor&) = delete;

    // For AcquisitionEngine::setPollHook: queues the poll and returns.
    AcquisitionEngine::PollHook pollHook();
    void post(std::uint8_t id, const Measurement* m, const std::string& time);

    // Queued acknowledgements (time: local time text); each writes an ack row.
    void acknowledge(std::uint8_t sensor, AlarmKind kind, const std::string& by, const std::string& time);
    void acknowledgeAll(const std::string& by, const std::string& time);

    // Talvex's thresholds for a sensor; a kind not set falls back to the sensor's own.
    void setOwnThresholds(std::uint8_t sensor, const AlarmThresholds& t);
    // Every sensor's own thresholds are forgotten (another bus, another sensor under the ID).
    void forgetSensorThresholds();
    AlarmThresholds thresholdsInForce(std::uint8_t sensor) const;
    std::optional<AlarmThresholds> sensorThresholds(std::uint8_t sensor) const;

    // Called on the monitor's thread when events are pending; take them with takeEvents().
    void setEventsHook(std::function<void()> hook);
    // Called on the monitor's thread when a sensor's own thresholds were read.
    void setThresholdsHook(std::function<void(std::uint8_t sensor)> hook);
    std::vector<AlarmEvent> takeEvents();
    // The engine's alarm list as it stands.
    std::vector<AlarmEngine::Alarm> alarms() const;
    // Events the table refused, with the last reason.
    std::uint64_t unstoredEvents() const;
    std::string lastStoreError() const;

  private:
    struct Item {
        enum Type { Poll, Ack, AckAll } type = Poll;
        std::uint8_t sensor = 0;
        std::optional<Measurement> m;
        std::string time;
        AlarmKind kind = AlarmKind::Hydrogen;
        std::string by;
        double seconds = 0;
    };
    void threadBody();
    void handle(const Item& item);
    void readThresholdsIfDue(std::uint8_t sensor, double now);
    void applyThresholds(std::uint8_t sensor);  // under mutex_
    void publish(std::vector<AlarmEvent> events);
    double now() const;

    AlarmMonitorOptions options_;
    AlarmEventDb db_;  // monitor thread only

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool stop_ = false;
    AlarmEngine engine_;
    std::map<std::uint8_t, AlarmThresholds> own_;
    std::map<std::uint8_t, AlarmThresholds> sensor_;
    std::map<std::uint8_t, double> lastAttempt_;
    std::vector<AlarmEvent> pending_;
    std::function<void()> hook_;
    std::function<void(std::uint8_t)> thresholdsHook_;
    std::uint64_t unstored_ = 0;
    std::string storeError_;
    std::thread thread_;
};

}  // namespace talvex::acquisition
