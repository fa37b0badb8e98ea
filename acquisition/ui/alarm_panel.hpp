// The alarm list beside the log box: the engine's alarms (active, and cleared ones not yet
// acknowledged) and the ones that ended recently, coloured by severity, with Acknowledge (the
// selected row) and Acknowledge all. It shows what it is given and asks for acknowledgements
// through its signals; it holds no alarm state of its own beyond the recent rows.
// Parts: alarmList (QTreeWidget), ackButton, ackAllButton.
#pragma once

#include <QWidget>
#include <deque>
#include <map>
#include <vector>

#include "talvex/acquisition/alarm_engine.hpp"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace talvex::ui {

// How loud an alarm is: hydrogen, its rate and the sensor's own alarms are alarms; the oil
// temperature and a silent sensor are warnings.
enum class AlarmSeverity { Alarm, Warning };
AlarmSeverity alarmSeverity(acquisition::AlarmKind kind);
// The kind in the active language.
QString alarmKindText(acquisition::AlarmKind kind);

class AlarmPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr std::size_t kRecentRows = 50;

    explicit AlarmPanel(QWidget* parent = nullptr);

    // The engine's list after the events given (in order) happened.
    void update(const std::vector<acquisition::AlarmEngine::Alarm>& alarms,
                const std::vector<acquisition::AlarmEvent>& events);
    void retranslate();

  signals:
    void acknowledgeRequested(std::uint8_t sensor, acquisition::AlarmKind kind);
    void acknowledgeAllRequested();

  private:
    struct Over {  // an alarm that ended (cleared and acknowledged)
        acquisition::AlarmEvent last;
        std::string raisedAt;
        std::string by;
    };
    void rebuild();

    QLabel* title_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPushButton* ack_ = nullptr;
    QPushButton* ackAll_ = nullptr;
    std::vector<acquisition::AlarmEngine::Alarm> alarms_;
    std::map<std::pair<std::uint8_t, acquisition::AlarmKind>, acquisition::AlarmEvent> lastEvent_;
    std::map<std::pair<std::uint8_t, acquisition::AlarmKind>, std::string> ackedBy_;
    std::deque<Over> over_;  // newest first
};

}  // namespace talvex::ui
