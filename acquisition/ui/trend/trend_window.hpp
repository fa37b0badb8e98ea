// The trend window (View > Trends): one to eight sensors and a quantity over the stored history,
// the whole period first; zoom, pan and band zoom in the plot, Home for the whole period again; a
// read-out of the time and each sensor's value under the cursor; PNG, SVG and CSV of what is shown.
// The database is read off the UI thread (TrendQuery); the window only asks and draws.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "talvex/acquisition/alarm_engine.hpp"
#include "talvex/acquisition/trend.hpp"
#include "talvex/ui/trend/trend_painter.hpp"
#include "trend_query.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace talvex::ui {

class TrendPlot;

// The alarm thresholds in force for a sensor (none known: all empty).
using TrendThresholdSource = std::function<acquisition::AlarmThresholds(int sensor)>;

class TrendWindow : public QWidget {
    Q_OBJECT
  public:
    TrendWindow(std::string databasePath, TrendThresholdSource thresholds, QWidget* parent = nullptr);

    void retranslate();
    // The sensor list as typed ("1-3,7") and the quantity; reads their whole stored period.
    void showSensors(const QString& ids, acquisition::TrendQuantity quantity);
    void showWholePeriod();
    // Reads the columns of the period the plot shows now.
    void readShownPeriod();

    TrendPlot* plot() const { return plot_; }
    QString readout() const;
    QString status() const;
    // A read is queued or running.
    bool reading() const;

    // The view as drawn, at the plot's size; the shown series' columns (sensor,start,end,count,
    // min,max,first,last; the same in every language). False, with the reason, when not written.
    bool exportPng(const QString& path, QString* error = nullptr) const;
    bool exportSvg(const QString& path, QString* error = nullptr) const;
    bool exportCsv(const QString& path, QString* error = nullptr) const;

  signals:
    // A read's columns were drawn.
    void shown();

  private:
    void takeResult(const TrendQueryOutput& out);
    void showCursor(double time);
    void exportWithDialog(const QString& suffix);
    void setStatus(const QString& key, const QString& arg = {});
    // What the files show: the period and columns on screen, labelled in English.
    TrendScene fileScene() const;
    std::vector<TrendThreshold> thresholdsFor(const std::vector<int>& sensors) const;

    std::string databasePath_;
    // The central store read instead of databasePath_ (empty: the local file), as of the last Show.
    std::string centralUrl_, gateway_;
    TrendThresholdSource thresholds_;
    TrendQuery* query_ = nullptr;
    std::vector<int> sensors_;
    acquisition::TrendQuantity quantity_ = acquisition::TrendQuantity::H2InOil;
    std::uint64_t rows_ = 0;
    bool hasResult_ = false;
    QTimer* coalesce_ = nullptr;  // one read for a burst of wheel steps or drag moves

    QLabel* sensorsLabel_ = nullptr;
    QLineEdit* sensorsEdit_ = nullptr;
    QLabel* quantityLabel_ = nullptr;
    QLabel* centralLabel_ = nullptr;
    QLineEdit* centralEdit_ = nullptr;
    QLabel* gatewayLabel_ = nullptr;
    QLineEdit* gatewayEdit_ = nullptr;
    QComboBox* quantityBox_ = nullptr;
    QPushButton* showButton_ = nullptr;
    QPushButton* wholeButton_ = nullptr;
    QPushButton* pngButton_ = nullptr;
    QPushButton* svgButton_ = nullptr;
    QPushButton* csvButton_ = nullptr;
    TrendPlot* plot_ = nullptr;
    QLabel* readout_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* help_ = nullptr;
    QString statusKey_;  // the status's table key and argument, re-labelled on a language switch
    QString statusArg_;
};

}  // namespace talvex::ui
