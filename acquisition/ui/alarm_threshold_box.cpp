#include "alarm_threshold_box.hpp"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "talvex/ui/ui_text.hpp"

namespace talvex::ui {
namespace {

constexpr const char* kNames[] = {"alarmH2Edit", "alarmRocEdit", "alarmTempEdit"};
constexpr const char* kLabels[] = {"IDS_Alarm_ThresholdH2", "IDS_Alarm_ThresholdRoc",
                                   "IDS_Alarm_ThresholdTemp"};

std::array<const std::optional<double>*, 3> fieldsOf(const ChannelThresholds& t) {
    return {&t.hydrogen, &t.rate, &t.temperature};
}

}  // namespace

AlarmThresholdBox::AlarmThresholdBox(QWidget* parent) : QGroupBox(parent) {
    auto* form = new QFormLayout(this);
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        labels_[i] = new QLabel(this);
        edits_[i] = new QLineEdit(this);
        edits_[i]->setObjectName(QString::fromLatin1(kNames[i]));
        auto* numbers = new QDoubleValidator(edits_[i]);
        numbers->setLocale(QLocale::c());  // the file's form: a point, whatever the desktop's locale
        numbers->setNotation(QDoubleValidator::StandardNotation);
        edits_[i]->setValidator(numbers);
        form->addRow(labels_[i], edits_[i]);
    }
    retranslate();
}

void AlarmThresholdBox::retranslate() {
    setTitle(uiText("IDS_Alarm_Thresholds"));
    for (std::size_t i = 0; i < labels_.size(); ++i) labels_[i]->setText(uiText(kLabels[i]));
}

void AlarmThresholdBox::showThresholds(const ChannelThresholds& own, const ChannelThresholds& sensors) {
    const auto mine = fieldsOf(own), theirs = fieldsOf(sensors);
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        edits_[i]->setText(QString::fromStdString(thresholdText(*mine[i])));
        edits_[i]->setPlaceholderText(QString::fromStdString(thresholdText(*theirs[i])));
    }
    setEnabled(true);
}

void AlarmThresholdBox::showSensorThresholds(const ChannelThresholds& sensors) {
    const auto theirs = fieldsOf(sensors);
    for (std::size_t i = 0; i < edits_.size(); ++i)
        edits_[i]->setPlaceholderText(QString::fromStdString(thresholdText(*theirs[i])));
}

void AlarmThresholdBox::clearFields() {
    for (QLineEdit* e : edits_) {
        e->clear();
        e->setPlaceholderText({});
    }
    setEnabled(false);
}

std::optional<ChannelThresholds> AlarmThresholdBox::thresholds() const {
    ChannelThresholds t;
    std::optional<double>* out[] = {&t.hydrogen, &t.rate, &t.temperature};
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        const auto v = parseThresholdText(edits_[i]->text().toStdString());
        if (!v) return std::nullopt;
        *out[i] = *v;
    }
    return t;
}

}  // namespace talvex::ui
