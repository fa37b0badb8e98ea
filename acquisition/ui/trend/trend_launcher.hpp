// View > Trends of the workbench window: opens the trend window over the run's SensorDB.db, with
// the alarm thresholds the alarm monitor holds for each sensor, and re-labels it on a language switch.
#pragma once

#include <QObject>
#include <QPointer>
#include <string>

class QAction;

namespace talvex::ui {

class CMorvaneDlg;
class TrendWindow;

class TrendLauncher : public QObject {
    Q_OBJECT
  public:
    TrendLauncher(CMorvaneDlg& window, std::string databasePath);
    ~TrendLauncher() override;

    QAction* action() const { return action_; }
    // The trend window, made on first use.
    TrendWindow* trendWindow();

  private:
    void retranslate();

    CMorvaneDlg& window_;
    std::string databasePath_;
    QAction* action_ = nullptr;
    QPointer<TrendWindow> trends_;
};

}  // namespace talvex::ui
