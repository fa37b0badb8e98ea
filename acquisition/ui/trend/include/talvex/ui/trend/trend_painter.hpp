// Draws a trend: the columns of up to eight sensors over a period, time and value axes, the alarm
// thresholds as horizontal lines and a legend. One painter for the window, its PNG and SVG exports
// and talvex-cli trend --png, so that a report shows what the window showed. Needs Qt GUI only.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>
#include <vector>

#include "talvex/acquisition/alarm_engine.hpp"
#include "talvex/acquisition/trend.hpp"
#include "talvex/language.hpp"

class QPainter;

namespace talvex::ui {

inline constexpr int kMaxTrendSensors = 8;

struct TrendSeries {
    int sensor = 0;
    QString label;  // "Sensor 3"
    QColor colour;
    std::vector<acquisition::TrendColumn> columns;
};

struct TrendThreshold {
    int sensor = 0;
    QString label;  // "Sensor 3 alarm 500"
    double value = 0;
    QColor colour;
};

struct TrendScene {
    double from = 0, to = 0;  // civil seconds shown
    std::vector<TrendSeries> series;
    std::vector<TrendThreshold> thresholds;
    QString title;      // the quantity and its unit
    QString emptyText;  // shown when no series has a row in the period
};

// Title, legend, threshold labels and the empty text from a language table: the window's active one,
// English for files (an exported image reads the same whoever made it).
void labelTrendScene(TrendScene& scene, acquisition::TrendQuantity quantity, Language language);

// The colour of the i-th sensor of a view (distinct for all eight).
QColor trendSeriesColour(int index);
// The threshold lines of the sensors (in view order) for a quantity that has alarm thresholds
// (hydrogen in oil, daily rate, temperature): one per sensor whose source knows one, in a darker
// shade of its curve's colour. Labels come with labelTrendScene.
std::vector<TrendThreshold> trendThresholds(acquisition::TrendQuantity quantity,
                                            const std::vector<int>& sensors,
                                            const std::function<acquisition::AlarmThresholds(int)>& source);
// Where the curves go inside a painted rectangle (axes and legend take the rest).
QRectF trendPlotArea(const QRectF& whole);
void paintTrend(QPainter& painter, const QRectF& whole, const TrendScene& scene);

// The value range drawn: every column's min and max and the thresholds, with a margin; {0, 1} when
// there is nothing.
std::pair<double, double> trendValueRange(const TrendScene& scene);

}  // namespace talvex::ui
