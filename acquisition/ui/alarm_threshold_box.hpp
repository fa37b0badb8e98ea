// The selected channel's alarm thresholds on the channel parameters page: hydrogen, rate of change
// and oil temperature, each empty where the sensor's own threshold applies. Shows the sensor's own
// as the empty field's placeholder once it was read. Parts: alarmH2Edit, alarmRocEdit, alarmTempEdit.
#pragma once

#include <QGroupBox>
#include <array>
#include <optional>

#include "talvex/alarm_threshold_config.hpp"

class QLabel;
class QLineEdit;

namespace talvex::ui {

class AlarmThresholdBox : public QGroupBox {
    Q_OBJECT
  public:
    explicit AlarmThresholdBox(QWidget* parent = nullptr);

    void showThresholds(const ChannelThresholds& own, const ChannelThresholds& sensors);
    // Only the sensor's own (the placeholders): what the user is typing stays.
    void showSensorThresholds(const ChannelThresholds& sensors);
    void clearFields();
    // The fields as thresholds; nullopt when one holds no number (the fields stay as typed).
    std::optional<ChannelThresholds> thresholds() const;
    void retranslate();

  private:
    std::array<QLabel*, 3> labels_{};
    std::array<QLineEdit*, 3> edits_{};
};

}  // namespace talvex::ui
