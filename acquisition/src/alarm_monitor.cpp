#include "talvex/acquisition/alarm_monitor.hpp"

#include <chrono>
#include <utility>

#include "talvex/sensor_registers.hpp"

namespace talvex::acquisition {

int readSensorThresholds(RegisterIo& io, int slave, AlarmThresholds& out) {
    std::uint16_t regs[5] = {};
    const int rc = io.readHolding(slave, sensor::reg::kAlarmHydrogen, 5, regs);
    if (rtuOk(rc)) out = thresholdsFromRegisters(regs);
    return rc;
}

AlarmMonitor::AlarmMonitor(AlarmMonitorOptions options)
    : options_(std::move(options)), db_(options_.databasePath), engine_(options_.settings) {
    thread_ = std::thread([this] { threadBody(); });
}

AlarmMonitor::~AlarmMonitor() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        hook_ = {};
    }
    wake_.notify_all();
    thread_.join();
}

AcquisitionEngine::PollHook AlarmMonitor::pollHook() {
    return [this](std::uint8_t id, const Measurement* m, const std::string& time) { post(id, m, time); };
}

double AlarmMonitor::now() const {
    if (options_.seconds) return options_.seconds();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void AlarmMonitor::post(std::uint8_t id, const Measurement* m, const std::string& time) {
    Item item;
    item.type = Item::Poll;
    item.sensor = id;
    if (m) item.m = *m;
    item.time = time;
    item.seconds = now();  // the poll's own moment, not the moment the thread gets to it
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(item));
    }
    wake_.notify_one();
}

void AlarmMonitor::acknowledge(std::uint8_t sensor, AlarmKind kind, const std::string& by,
                               const std::string& time) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({Item::Ack, sensor, std::nullopt, time, kind, by, 0});
    }
    wake_.notify_one();
}

void AlarmMonitor::acknowledgeAll(const std::string& by, const std::string& time) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({Item::AckAll, 0, std::nullopt, time, AlarmKind::Hydrogen, by, 0});
    }
    wake_.notify_one();
}

void AlarmMonitor::setOwnThresholds(std::uint8_t sensor, const AlarmThresholds& t) {
    std::lock_guard lock(mutex_);
    own_[sensor] = t;
    applyThresholds(sensor);
}

void AlarmMonitor::forgetSensorThresholds() {
    std::lock_guard lock(mutex_);
    sensor_.clear();
    lastAttempt_.clear();
    for (const auto& [id, t] : own_) applyThresholds(id);
}

AlarmThresholds AlarmMonitor::thresholdsInForce(std::uint8_t sensor) const {
    std::lock_guard lock(mutex_);
    AlarmThresholds t;
    if (const auto s = sensor_.find(sensor); s != sensor_.end()) t = s->second;
    if (const auto o = own_.find(sensor); o != own_.end()) {
        if (o->second.hydrogen) t.hydrogen = o->second.hydrogen;
        if (o->second.rate) t.rate = o->second.rate;
        if (o->second.temperature) t.temperature = o->second.temperature;
    }
    return t;
}

std::optional<AlarmThresholds> AlarmMonitor::sensorThresholds(std::uint8_t sensor) const {
    std::lock_guard lock(mutex_);
    const auto s = sensor_.find(sensor);
    if (s == sensor_.end()) return std::nullopt;
    return s->second;
}

void AlarmMonitor::applyThresholds(std::uint8_t sensor) {
    AlarmThresholds t;
    if (const auto s = sensor_.find(sensor); s != sensor_.end()) t = s->second;
    if (const auto o = own_.find(sensor); o != own_.end()) {
        if (o->second.hydrogen) t.hydrogen = o->second.hydrogen;
        if (o->second.rate) t.rate = o->second.rate;
        if (o->second.temperature) t.temperature = o->second.temperature;
    }
    engine_.setThresholds(sensor, t);
}

void AlarmMonitor::setEventsHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void AlarmMonitor::setThresholdsHook(std::function<void(std::uint8_t)> hook) {
    std::lock_guard lock(mutex_);
    thresholdsHook_ = std::move(hook);
}

std::vector<AlarmEvent> AlarmMonitor::takeEvents() {
    std::lock_guard lock(mutex_);
    return std::exchange(pending_, {});
}

std::vector<AlarmEngine::Alarm> AlarmMonitor::alarms() const {
    std::lock_guard lock(mutex_);
    return engine_.alarms();
}

std::uint64_t AlarmMonitor::unstoredEvents() const {
    std::lock_guard lock(mutex_);
    return unstored_;
}

std::string AlarmMonitor::lastStoreError() const {
    std::lock_guard lock(mutex_);
    return storeError_;
}

void AlarmMonitor::threadBody() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        Item item = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        handle(item);
        lock.lock();
    }
}

void AlarmMonitor::handle(const Item& item) {
    if (item.type == Item::Poll && item.m) readThresholdsIfDue(item.sensor, item.seconds);
    std::vector<AlarmEvent> events;
    {
        std::lock_guard lock(mutex_);
        switch (item.type) {
            case Item::Poll:
                events = item.m ? engine_.onMeasurement(*item.m, item.seconds)
                                : engine_.onPollFailed(item.sensor, item.time);
                break;
            case Item::Ack:
                if (auto e = engine_.acknowledge(item.sensor, item.kind, item.by, item.time))
                    events.push_back(std::move(*e));
                break;
            case Item::AckAll:
                for (const auto& a : engine_.alarms())
                    if (!a.acknowledged)
                        if (auto e = engine_.acknowledge(a.sensor, a.kind, item.by, item.time))
                            events.push_back(std::move(*e));
                break;
        }
    }
    publish(std::move(events));
}

void AlarmMonitor::readThresholdsIfDue(std::uint8_t sensor, double now) {
    if (!options_.io || !options_.arbiter) return;
    {
        std::lock_guard lock(mutex_);
        if (sensor_.count(sensor)) return;
        const auto last = lastAttempt_.find(sensor);
        if (last != lastAttempt_.end() && now - last->second < options_.rereadSeconds) return;
        lastAttempt_[sensor] = now;
    }
    // A sensor operation like any other: it takes the link's slot between two polls. Another
    // operation under way is not waited for (the alarms would wait with it); the next poll asks again.
    LinkHold hold = options_.arbiter->tryOperation(HoldKind::Standard, options_.operationName);
    if (!hold.active() || hold.linkClosed()) return;
    AlarmThresholds t;
    if (!rtuOk(readSensorThresholds(*options_.io, sensor, t))) return;
    std::function<void(std::uint8_t)> hook;
    {
        std::lock_guard lock(mutex_);
        sensor_[sensor] = t;
        applyThresholds(sensor);
        hook = thresholdsHook_;
    }
    if (hook) hook(sensor);
}

void AlarmMonitor::publish(std::vector<AlarmEvent> events) {
    if (events.empty()) return;
    // The table first, as the measurements: what the list shows is what the file holds.
    for (const AlarmEvent& e : events)
        if (!options_.databasePath.empty() && !db_.append(e)) {
            std::lock_guard lock(mutex_);
            ++unstored_;
            storeError_ = db_.lastError();
        }
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        pending_.insert(pending_.end(), events.begin(), events.end());
        hook = hook_;
    }
    if (hook) hook();
}

}  // namespace talvex::acquisition
