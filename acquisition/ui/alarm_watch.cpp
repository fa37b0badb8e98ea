#include "alarm_watch.hpp"

#include <pwd.h>
#include <unistd.h>

#include <QDateTime>
#include <QPushButton>
#include <QTimer>

#include "alarm_panel.hpp"
#include "alarm_threshold_box.hpp"
#include "channel_page.hpp"
#include "desktop_notifier.hpp"
#include "talvex/acquisition/acquisition_engine.hpp"
#include "talvex/channel_store.hpp"
#include "talvex/language.hpp"
#include "talvex/rtu_register_io.hpp"
#include "talvex/ui/channel_tree_widget.hpp"
#include "talvex/ui/main_window.hpp"
#include "talvex/ui/prompter.hpp"
#include "talvex/ui/ui_text.hpp"

namespace talvex::ui {

using acquisition::AlarmEvent;
using acquisition::AlarmKind;
using acquisition::AlarmState;

namespace {

acquisition::AlarmThresholds alarmThresholds(const ChannelThresholds& t) {
    return {t.hydrogen, t.rate, t.temperature};
}

QString localNow() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

AlarmWatch::AlarmWatch(const PageSite& site) : QObject(site.window), site_(site) {
    setObjectName(QStringLiteral("alarmWatch"));
    acquisition::AlarmMonitorOptions o;
    o.databasePath = site.databasePath;
    o.io = &rtuRegisterIo();
    o.arbiter = site.core.arbiter;
    o.operationName = GetText("IDS_Alarm_ReadingThresholds");
    monitor_ = std::make_unique<acquisition::AlarmMonitor>(std::move(o));
    monitor_->setEventsHook(
        [this] { QMetaObject::invokeMethod(this, &AlarmWatch::takeEvents, Qt::QueuedConnection); });
    monitor_->setThresholdsHook([this](std::uint8_t sensor) {
        QMetaObject::invokeMethod(
            this, [this, sensor] { showSensorThresholds(sensor); }, Qt::QueuedConnection);
    });
    if (site.core.engine) site.core.engine->setPollHook(monitor_->pollHook());

    panel_ = new AlarmPanel(site.window);
    panel_->setObjectName(QStringLiteral("alarmPanel"));
    site.window->addBottomPanel(panel_);
    connect(panel_, &AlarmPanel::acknowledgeRequested, this, &AlarmWatch::acknowledge);
    connect(panel_, &AlarmPanel::acknowledgeAllRequested, this, &AlarmWatch::acknowledgeAll);
    // Another connection may reach other sensors under the same IDs, or sensors whose thresholds
    // were written meanwhile: their own thresholds are read again.
    connect(site.window->connectButton(), &QPushButton::clicked, this,
            [this] { monitor_->forgetSensorThresholds(); });
    connect(site.window, &CMorvaneDlg::languageSwitched, this, [this] {
        panel_->retranslate();
        markTree();
    });
}

AlarmWatch::~AlarmWatch() {
    // No poll may reach the monitor once it is gone, and no event this object.
    if (site_.core.engine) site_.core.engine->setPollHook({});
    monitor_->setEventsHook({});
    monitor_->setThresholdsHook({});
    monitor_.reset();
}

std::string AlarmWatch::operatorName() {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) return pw->pw_name;
    if (const char* user = std::getenv("USER")) return user;
    return std::to_string(::getuid());
}

void AlarmWatch::takeEvents() {
    const std::vector<AlarmEvent> events = monitor_->takeEvents();
    if (events.empty()) return;
    panel_->update(monitor_->alarms(), events);
    markTree();
    for (const AlarmEvent& e : events) {
        if (e.state != AlarmState::Raise) continue;
        const QString value = QString::number(e.value, 'g', 6);
        const QString body =
            acquisition::isValueAlarm(e.kind)
                ? uiText("IDS_Alarm_NotifyBody")
                      .arg(alarmKindText(e.kind), value, QString::number(e.threshold, 'g', 6),
                           QString::fromStdString(e.time))
                : uiText("IDS_Alarm_NotifyBodyNoThreshold")
                      .arg(alarmKindText(e.kind), QString::fromStdString(e.time));
        notifyDesktop(uiText("IDS_Alarm_NotifyTitle").arg(e.sensor), body);
    }
    emit eventsShown();
}

void AlarmWatch::markTree() {
    std::map<std::uint8_t, QStringList> kinds;
    for (const auto& a : monitor_->alarms())
        if (a.active) kinds[a.sensor] << alarmKindText(a.kind);
    std::map<std::uint8_t, QString> marks;
    for (const auto& [sensor, list] : kinds)
        marks[sensor] = uiText("IDS_Alarm_Tip").arg(list.join(QStringLiteral(", ")));
    site_.window->tree()->setSensorAlarms(std::move(marks));
}

void AlarmWatch::acknowledge(std::uint8_t sensor, AlarmKind kind) {
    monitor_->acknowledge(sensor, kind, operatorName(), localNow().toStdString());
}

void AlarmWatch::acknowledgeAll() {
    monitor_->acknowledgeAll(operatorName(), localNow().toStdString());
}

ChannelStore& AlarmWatch::channels() const {
    return site_.channels ? *site_.channels : site_.window->channels();
}

int AlarmWatch::selectedChannel() const {
    const ChannelPath path = channels().selection();
    return path.isNode() ? channels().channelAt(path) : 0;
}

void AlarmWatch::attachChannelPage(CVelPageCfg& page) {
    box_ = new AlarmThresholdBox(&page);
    box_->setObjectName(QStringLiteral("alarmThresholds"));
    page.addParameterSection(box_);
    box_->clearFields();
    connect(site_.window, &CMorvaneDlg::channelSelectionChanged, this, &AlarmWatch::showSelectedThresholds);
    connect(site_.window, &CMorvaneDlg::languageSwitched, box_, &AlarmThresholdBox::retranslate);
    connect(&page, &CVelPageCfg::channelsChanged, this, [this, p = &page] {
        saveSelectedThresholds(p);
        applyConfiguredThresholds();
    });
    // Once the window has read Config.ini (after the pages are built).
    QTimer::singleShot(0, this, [this] {
        applyConfiguredThresholds();
        showSelectedThresholds();
    });
}

void AlarmWatch::applyConfiguredThresholds() {
    configured_ = loadChannelThresholds(channels().configFile());
    std::map<std::uint8_t, acquisition::AlarmThresholds> bySensor;
    for (const bool enabledPass : {false, true})
        for (int n = 1; n <= kChannelCount; ++n) {
            const ChannelEntry e = session().enumUintEN.get(n);
            if (e.sensorId == 0 || (e.enabled == 1) != enabledPass) continue;
            const auto found = configured_.find(n);
            bySensor[e.sensorId] =
                found != configured_.end() ? alarmThresholds(found->second) : acquisition::AlarmThresholds{};
        }
    // A sensor no channel polls any more keeps none of its former thresholds.
    for (const std::uint8_t id : thresholdSensors_)
        if (!bySensor.count(id)) bySensor[id] = {};
    thresholdSensors_.clear();
    for (const auto& [id, t] : bySensor) {
        monitor_->setOwnThresholds(id, t);
        thresholdSensors_.insert(id);
    }
}

void AlarmWatch::showSelectedThresholds() {
    if (!box_) return;
    const int channel = selectedChannel();
    if (channel < 1) {
        box_->clearFields();
        return;
    }
    const auto mine = configured_.find(channel);
    ChannelThresholds sensors;
    if (const auto read = monitor_->sensorThresholds(session().enumUintEN.get(channel).sensorId))
        sensors = {read->hydrogen, read->rate, read->temperature};
    box_->showThresholds(mine != configured_.end() ? mine->second : ChannelThresholds{}, sensors);
}

void AlarmWatch::showSensorThresholds(std::uint8_t sensor) {
    const int channel = selectedChannel();
    if (!box_ || channel < 1 || session().enumUintEN.get(channel).sensorId != sensor) return;
    if (const auto read = monitor_->sensorThresholds(sensor))
        box_->showSensorThresholds({read->hydrogen, read->rate, read->temperature});
}

void AlarmWatch::saveSelectedThresholds(QWidget* page) {
    const int channel = selectedChannel();
    if (channel < 1 || !box_) return;
    const std::optional<ChannelThresholds> t = box_->thresholds();
    if (!t) {
        activePrompter().message(page, uiText("IDS_Alarm_ThresholdBad"));
        return;
    }
    const auto stored = configured_.find(channel);
    if (*t == (stored != configured_.end() ? stored->second : ChannelThresholds{})) return;  // file untouched
    std::string error;
    if (!saveChannelThresholds(channels().configFile(), channel, *t, &error))
        activePrompter().message(page,
                                 uiText("IDS_Alarm_ThresholdNotSaved").arg(QString::fromStdString(error)));
}

AlarmWatch* alarmWatchOf(const QObject* window) {
    return window ? window->findChild<AlarmWatch*>(QStringLiteral("alarmWatch"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

}  // namespace talvex::ui
