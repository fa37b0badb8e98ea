#include "alarm_panel.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "talvex/ui/ui_text.hpp"

namespace talvex::ui {

using acquisition::AlarmEngine;
using acquisition::AlarmEvent;
using acquisition::AlarmKind;
using acquisition::AlarmState;

namespace {

constexpr int kSensorRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2;

enum Column { Time, Sensor, Kind, Value, Threshold, State, By, ColumnCount };

QString number(double v) {
    return QString::number(v, 'g', 6);
}

}  // namespace

AlarmSeverity alarmSeverity(AlarmKind kind) {
    return kind == AlarmKind::Temperature || kind == AlarmKind::NoAnswer ? AlarmSeverity::Warning
                                                                         : AlarmSeverity::Alarm;
}

QString alarmKindText(AlarmKind kind) {
    std::string key = "IDS_Alarm_Kind_";
    for (char c : acquisition::alarmKindName(kind))
        if (c != '-') key += c;
    return uiText(key);
}

AlarmPanel::AlarmPanel(QWidget* parent) : QWidget(parent) {
    title_ = new QLabel(this);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("alarmList"));
    list_->setRootIsDecorated(false);
    list_->setColumnCount(ColumnCount);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformRowHeights(true);
    list_->header()->setStretchLastSection(true);
    ack_ = new QPushButton(this);
    ack_->setObjectName(QStringLiteral("ackButton"));
    ackAll_ = new QPushButton(this);
    ackAll_->setObjectName(QStringLiteral("ackAllButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(title_, 1);
    buttons->addWidget(ack_);
    buttons->addWidget(ackAll_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(list_, 1);

    connect(ack_, &QPushButton::clicked, this, [this] {
        const QTreeWidgetItem* item = list_->currentItem();
        if (!item || item->data(0, kKindRole).isNull()) return;
        emit acknowledgeRequested(static_cast<std::uint8_t>(item->data(0, kSensorRole).toUInt()),
                                  static_cast<AlarmKind>(item->data(0, kKindRole).toInt()));
    });
    connect(ackAll_, &QPushButton::clicked, this, [this] { emit acknowledgeAllRequested(); });
    retranslate();
}

void AlarmPanel::retranslate() {
    title_->setText(uiText("IDS_Alarm_Title"));
    ack_->setText(uiText("IDS_Alarm_Ack"));
    ackAll_->setText(uiText("IDS_Alarm_AckAll"));
    list_->setHeaderLabels({uiText("IDS_Alarm_ColTime"), uiText("IDS_Alarm_ColSensor"),
                            uiText("IDS_Alarm_ColKind"), uiText("IDS_Alarm_ColValue"),
                            uiText("IDS_Alarm_ColThreshold"), uiText("IDS_Alarm_ColState"),
                            uiText("IDS_Alarm_ColBy")});
    rebuild();
}

void AlarmPanel::update(const std::vector<AlarmEngine::Alarm>& alarms,
                        const std::vector<AlarmEvent>& events) {
    for (const AlarmEvent& e : events) {
        const auto key = std::make_pair(e.sensor, e.kind);
        if (e.state == AlarmState::Ack) {
            ackedBy_[key] = e.by;
        } else {
            if (e.state == AlarmState::Raise) ackedBy_.erase(key);
            lastEvent_[key] = e;
        }
    }
    // An alarm that left the engine's list ended: it stays below the others for a while.
    for (const auto& a : alarms_) {
        const bool still = std::any_of(alarms.begin(), alarms.end(), [&](const AlarmEngine::Alarm& b) {
            return b.sensor == a.sensor && b.kind == a.kind && b.raisedAt == a.raisedAt;
        });
        if (still) continue;
        const auto key = std::make_pair(a.sensor, a.kind);
        Over over{lastEvent_[key], a.raisedAt, ackedBy_[key]};
        over.last.sensor = a.sensor;
        over.last.kind = a.kind;
        over_.push_front(std::move(over));
        if (over_.size() > kRecentRows) over_.pop_back();
    }
    alarms_ = alarms;
    rebuild();
}

void AlarmPanel::rebuild() {
    const QTreeWidgetItem* current = list_->currentItem();
    const QVariant keepSensor = current ? current->data(0, kSensorRole) : QVariant();
    const QVariant keepKind = current ? current->data(0, kKindRole) : QVariant();
    list_->clear();
    const QColor alarmBack(255, 190, 190), warningBack(255, 225, 160);
    const QColor alarmText(176, 0, 0), warningText(160, 96, 0), overText(128, 128, 128);
    // Active unacknowledged first, then active acknowledged, then cleared awaiting acknowledgement.
    std::vector<const AlarmEngine::Alarm*> order;
    for (const auto& a : alarms_) order.push_back(&a);
    const auto rank = [](const AlarmEngine::Alarm* a) { return a->active ? (a->acknowledged ? 1 : 0) : 2; };
    std::stable_sort(order.begin(), order.end(), [&](auto* x, auto* y) { return rank(x) < rank(y); });
    for (const AlarmEngine::Alarm* a : order) {
        const auto key = std::make_pair(a->sensor, a->kind);
        const auto last = lastEvent_.find(key);
        auto* item = new QTreeWidgetItem(list_);
        item->setText(Time, QString::fromStdString(a->raisedAt));
        item->setText(Sensor, QString::number(a->sensor));
        item->setText(Kind, alarmKindText(a->kind));
        item->setText(Value, number(a->value));
        if (acquisition::isValueAlarm(a->kind) && last != lastEvent_.end() && last->second.threshold != 0)
            item->setText(Threshold, number(last->second.threshold));
        item->setText(State, uiText(a->active ? (a->acknowledged ? "IDS_Alarm_StateActiveAcked"
                                                                 : "IDS_Alarm_StateActive")
                                              : "IDS_Alarm_StateCleared"));
        if (const auto by = ackedBy_.find(key); by != ackedBy_.end() && a->acknowledged)
            item->setText(By, QString::fromStdString(by->second));
        item->setData(0, kSensorRole, a->sensor);
        item->setData(0, kKindRole, static_cast<int>(a->kind));
        const bool loud = alarmSeverity(a->kind) == AlarmSeverity::Alarm;
        for (int c = 0; c < ColumnCount; ++c) {
            // Unacknowledged and active: the whole row in the severity's colour; seen or over: its text.
            if (a->active && !a->acknowledged) item->setBackground(c, loud ? alarmBack : warningBack);
            item->setForeground(c, a->active ? (loud ? alarmText : warningText) : overText);
        }
        if (item->data(0, kSensorRole) == keepSensor && item->data(0, kKindRole) == keepKind)
            list_->setCurrentItem(item);
    }
    for (const Over& o : over_) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(Time, QString::fromStdString(o.raisedAt));
        item->setText(Sensor, QString::number(o.last.sensor));
        item->setText(Kind, alarmKindText(o.last.kind));
        item->setText(Value, number(o.last.value));
        if (acquisition::isValueAlarm(o.last.kind) && o.last.threshold != 0)
            item->setText(Threshold, number(o.last.threshold));
        item->setText(State, uiText("IDS_Alarm_StateOver"));
        item->setText(By, QString::fromStdString(o.by));
        for (int c = 0; c < ColumnCount; ++c) item->setForeground(c, overText);
    }
    ackAll_->setEnabled(std::any_of(alarms_.begin(), alarms_.end(), [](auto& a) { return !a.acknowledged; }));
}

}  // namespace talvex::ui
