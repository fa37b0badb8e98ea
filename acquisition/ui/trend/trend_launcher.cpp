#include "trend_launcher.hpp"

#include <QAction>
#include <QMenu>

#include "../alarm_watch.hpp"
#include "talvex/channel_table.hpp"
#include "talvex/ui/main_window.hpp"
#include "talvex/ui/ui_text.hpp"
#include "trend_window.hpp"

namespace talvex::ui {

TrendLauncher::TrendLauncher(CMorvaneDlg& window, std::string databasePath)
    : QObject(&window), window_(window), databasePath_(std::move(databasePath)) {
    setObjectName(QStringLiteral("trendLauncher"));
    action_ = window.viewMenu()->addAction(QString());
    action_->setObjectName(QStringLiteral("trendsAction"));
    connect(action_, &QAction::triggered, this, [this] {
        TrendWindow* w = trendWindow();
        w->show();
        w->raise();
        w->activateWindow();
    });
    connect(&window, &CMorvaneDlg::languageSwitched, this, [this] { retranslate(); });
    retranslate();
}

TrendLauncher::~TrendLauncher() {
    delete trends_.data();
}

TrendWindow* TrendLauncher::trendWindow() {
    if (!trends_) {
        CMorvaneDlg* window = &window_;
        trends_ = new TrendWindow(
            databasePath_,
            [window](int sensor) {
                AlarmWatch* watch = alarmWatchOf(window);
                return watch ? watch->monitor().thresholdsInForce(static_cast<std::uint8_t>(sensor))
                             : acquisition::AlarmThresholds{};
            },
            &window_);
        trends_->setObjectName(QStringLiteral("trendWindow"));
        // The sensor the tree selects, to begin with.
        trends_->showSensors(QString::number(session().selectedSensorId.load()),
                             acquisition::TrendQuantity::H2InOil);
    }
    return trends_;
}

void TrendLauncher::retranslate() {
    action_->setText(uiText("IDS_Trend_ViewMenu"));
    if (trends_) trends_->retranslate();
}

}  // namespace talvex::ui
