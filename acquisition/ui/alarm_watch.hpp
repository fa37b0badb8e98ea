// Alarms in the workbench window: an alarm monitor fed by the poller, the alarm list beside the log
// box, the channel tree's alarm marks and a desktop notification per raise. Lives as a child of the
// window; the poller's hook only queues, the monitor's thread decides and stores, and its events
// reach this object as a queued call on the window's thread.
#pragma once

#include <QObject>
#include <map>
#include <memory>
#include <set>

#include "talvex/acquisition/alarm_monitor.hpp"
#include "talvex/alarm_threshold_config.hpp"
#include "talvex/ui/page_slots.hpp"

namespace talvex::ui {

class AlarmPanel;
class AlarmThresholdBox;
class CVelPageCfg;

class AlarmWatch : public QObject {
    Q_OBJECT
  public:
    // site: the window, the engine and the arbiter of the run, the database path.
    explicit AlarmWatch(const PageSite& site);
    ~AlarmWatch() override;

    acquisition::AlarmMonitor& monitor() { return *monitor_; }
    // Puts the thresholds of the selected channel on the channel page: shown when the tree selects
    // a channel, saved into Config.ini when the page saves, and handed to the monitor.
    void attachChannelPage(CVelPageCfg& page);
    // Config.ini's thresholds to the monitor, by the sensor each channel polls (an enabled channel
    // wins over a disabled one with the same sensor).
    void applyConfiguredThresholds();
    AlarmPanel* panel() const { return panel_; }
    // Who acknowledges: the user logged in.
    static std::string operatorName();

  signals:
    // Events were taken and shown (after the list and the tree were updated).
    void eventsShown();

  private:
    void takeEvents();
    void markTree();
    void acknowledge(std::uint8_t sensor, acquisition::AlarmKind kind);
    void acknowledgeAll();
    void showSelectedThresholds();
    // A sensor's own thresholds were read: the page shows them if it shows a channel of that sensor.
    void showSensorThresholds(std::uint8_t sensor);
    void saveSelectedThresholds(QWidget* page);
    int selectedChannel() const;
    ChannelStore& channels() const;

    PageSite site_;
    std::unique_ptr<acquisition::AlarmMonitor> monitor_;
    AlarmPanel* panel_ = nullptr;
    AlarmThresholdBox* box_ = nullptr;
    std::map<int, ChannelThresholds> configured_;  // by channel, as Config.ini holds them
    std::set<std::uint8_t> thresholdSensors_;      // sensors given thresholds of their own so far
};

// The alarm watch of a window, when one was installed.
AlarmWatch* alarmWatchOf(const QObject* window);

}  // namespace talvex::ui
