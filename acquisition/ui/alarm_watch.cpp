#include "alarm_watch.hpp"

#include <pwd.h>
#include <unistd.h>

#include <QDateTime>

#include "alarm_panel.hpp"
#include "desktop_notifier.hpp"
#include "talvex/acquisition/acquisition_engine.hpp"
#include "talvex/language.hpp"
#include "talvex/rtu_register_io.hpp"
#include "talvex/ui/channel_tree_widget.hpp"
#include "talvex/ui/main_window.hpp"
#include "talvex/ui/ui_text.hpp"

namespace talvex::ui {

using acquisition::AlarmEvent;
using acquisition::AlarmKind;
using acquisition::AlarmState;

namespace {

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
    if (site.core.engine) site.core.engine->setPollHook(monitor_->pollHook());

    panel_ = new AlarmPanel(site.window);
    panel_->setObjectName(QStringLiteral("alarmPanel"));
    site.window->addBottomPanel(panel_);
    connect(panel_, &AlarmPanel::acknowledgeRequested, this, &AlarmWatch::acknowledge);
    connect(panel_, &AlarmPanel::acknowledgeAllRequested, this, &AlarmWatch::acknowledgeAll);
    connect(site.window, &CMorvaneDlg::languageSwitched, this, [this] {
        panel_->retranslate();
        markTree();
    });
}

AlarmWatch::~AlarmWatch() {
    // No poll may reach the monitor once it is gone, and no event this object.
    if (site_.core.engine) site_.core.engine->setPollHook({});
    monitor_->setEventsHook({});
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

AlarmWatch* alarmWatchOf(const QObject* window) {
    return window ? window->findChild<AlarmWatch*>(QStringLiteral("alarmWatch"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

}  // namespace talvex::ui
