#include "talvex/ui/trend/trend_painter.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "talvex/ui/logic/trend_viewport.hpp"

namespace talvex::ui {
namespace {

constexpr double kLeft = 64, kRight = 16, kTop = 34, kBottom = 42;

QString valueText(double v) {
    return QString::number(v, 'g', 6);
}

}  // namespace

void labelTrendScene(TrendScene& scene, acquisition::TrendQuantity quantity, Language language) {
    const auto text = [language](const char* key) {
        return QString::fromStdString(GetTextIn(language, key));
    };
    scene.title = QString::fromStdString(
        GetTextIn(language, "IDS_Trend_Q" + std::to_string(static_cast<int>(quantity))));
    scene.emptyText = text("IDS_Trend_NoRows");
    for (TrendSeries& s : scene.series) s.label = text("IDS_Trend_Sensor").arg(s.sensor);
    for (TrendThreshold& t : scene.thresholds)
        t.label = text("IDS_Trend_Threshold").arg(t.sensor).arg(t.value);
}

QColor trendSeriesColour(int index) {
    static const std::array<QColor, kMaxTrendSensors> colours = {
        QColor(31, 119, 180),  QColor(214, 39, 40),  QColor(44, 160, 44), QColor(255, 127, 14),
        QColor(148, 103, 189), QColor(23, 190, 207), QColor(140, 86, 75), QColor(227, 119, 194)};
    return colours[static_cast<std::size_t>(index) % colours.size()];
}

std::vector<TrendThreshold> trendThresholds(acquisition::TrendQuantity quantity,
                                            const std::vector<int>& sensors,
                                            const std::function<acquisition::AlarmThresholds(int)>& source) {
    using acquisition::TrendQuantity;
    std::vector<TrendThreshold> out;
    if (!source) return out;
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const acquisition::AlarmThresholds t = source(sensors[i]);
        std::optional<double> value;
        if (quantity == TrendQuantity::H2InOil) value = t.hydrogen;
        if (quantity == TrendQuantity::DailyRate) value = t.rate;
        if (quantity == TrendQuantity::Temperature) value = t.temperature;
        if (!value) continue;
        out.push_back({sensors[i], QString(), *value, trendSeriesColour(int(i)).darker(130)});
    }
    return out;
}

QRectF trendPlotArea(const QRectF& whole) {
    return whole.adjusted(kLeft, kTop, -kRight, -kBottom);
}

std::pair<double, double> trendValueRange(const TrendScene& scene) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const TrendSeries& s : scene.series)
        for (const auto& c : s.columns)
            if (c.count) {
                lo = std::min(lo, c.min);
                hi = std::max(hi, c.max);
            }
    for (const TrendThreshold& t : scene.thresholds) {
        lo = std::min(lo, t.value);
        hi = std::max(hi, t.value);
    }
    if (!(hi >= lo)) return {0, 1};
    if (hi == lo) return {lo - 1, hi + 1};
    const double margin = (hi - lo) * 0.05;
    return {lo - margin, hi + margin};
}

void paintTrend(QPainter& p, const QRectF& whole, const TrendScene& scene) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(whole, Qt::white);
    const QRectF plot = trendPlotArea(whole);
    if (plot.width() < 10 || plot.height() < 10 || !(scene.to > scene.from)) {
        p.restore();
        return;
    }
    const auto [vlo, vhi] = trendValueRange(scene);
    const auto xOf = [&](double t) {
        return plot.left() + (t - scene.from) / (scene.to - scene.from) * plot.width();
    };
    const auto yOf = [&](double v) { return plot.bottom() - (v - vlo) / (vhi - vlo) * plot.height(); };
    const QFontMetricsF fm(p.font());

    // Grid, ticks and labels.
    p.setPen(QColor(225, 225, 225));
    const auto timeTicks = trendTimeTicks(scene.from, scene.to, int(plot.width()));
    const auto valueTicks = trendValueTicks(vlo, vhi, std::max(2, int(plot.height() / 50)));
    for (const auto& t : timeTicks)
        p.drawLine(QPointF(xOf(t.time), plot.top()), QPointF(xOf(t.time), plot.bottom()));
    for (const double v : valueTicks) p.drawLine(QPointF(plot.left(), yOf(v)), QPointF(plot.right(), yOf(v)));
    p.setPen(Qt::black);
    p.drawRect(plot);
    double lastRight = -1e9;
    for (const auto& t : timeTicks) {
        const QString text = QString::fromStdString(t.label);
        const double w = fm.horizontalAdvance(text);
        const double x = xOf(t.time) - w / 2;
        if (x < lastRight + 6) continue;  // labels never overlap
        p.drawText(QPointF(x, plot.bottom() + fm.ascent() + 4), text);
        lastRight = x + w;
    }
    for (const double v : valueTicks) {
        const QString text = valueText(v);
        p.drawText(QPointF(plot.left() - fm.horizontalAdvance(text) - 4, yOf(v) + fm.ascent() / 2 - 1), text);
    }
    // The period's ends in full under the axis: the ticks alone do not say the date at a minute step.
    const QString fromText =
        QString::fromStdString(acquisition::formatCivilSeconds(std::uint32_t(scene.from)));
    const QString toText = QString::fromStdString(acquisition::formatCivilSeconds(std::uint32_t(scene.to)));
    p.drawText(QPointF(plot.left(), whole.bottom() - 4), fromText);
    p.drawText(QPointF(plot.right() - fm.horizontalAdvance(toText), whole.bottom() - 4), toText);
    p.drawText(QPointF(plot.left(), whole.top() + fm.ascent() + 2), scene.title);

    // Legend on the title line, right-aligned.
    double lx = plot.right();
    for (auto it = scene.series.rbegin(); it != scene.series.rend(); ++it) {
        const double w = fm.horizontalAdvance(it->label);
        lx -= w;
        p.setPen(it->colour);
        p.drawText(QPointF(lx, whole.top() + fm.ascent() + 2), it->label);
        p.fillRect(QRectF(lx - 14, whole.top() + fm.ascent() / 2, 10, 4), it->colour);
        lx -= 26;
    }

    p.setClipRect(plot.adjusted(-1, -1, 1, 1));
    for (const TrendThreshold& t : scene.thresholds) {
        QPen pen(t.colour, 1, Qt::DashLine);
        p.setPen(pen);
        p.drawLine(QPointF(plot.left(), yOf(t.value)), QPointF(plot.right(), yOf(t.value)));
        p.drawText(QPointF(plot.right() - fm.horizontalAdvance(t.label) - 4, yOf(t.value) - 3), t.label);
    }

    // Each column: a line from its first row to the range of its values to its last row; a column
    // joins the one before only when rows did not stop longer than a gap between them.
    bool any = false;
    for (const TrendSeries& s : scene.series) {
        const double gap = acquisition::trendGapSeconds(s.columns);
        QPainterPath path;
        const acquisition::TrendColumn* previous = nullptr;
        std::vector<QPointF> lone;  // a row joined to nothing: drawn as a dot to stay visible
        bool previousJoined = false;
        for (const auto& c : s.columns) {
            if (!c.count) continue;
            any = true;
            const double x0 = xOf(c.firstTime), x1 = xOf(c.lastTime), xm = (x0 + x1) / 2;
            const bool joined = previous && acquisition::trendJoined(*previous, c, gap);
            if (joined)
                path.lineTo(x0, yOf(c.first));
            else {
                if (previous && !previousJoined && previous->count == 1)
                    lone.emplace_back(xOf(previous->firstTime), yOf(previous->first));
                path.moveTo(x0, yOf(c.first));
            }
            path.lineTo(xm, yOf(c.min));
            path.lineTo(xm, yOf(c.max));
            path.lineTo(x1, yOf(c.last));
            previousJoined = joined;
            previous = &c;
        }
        if (previous && !previousJoined && previous->count == 1)
            lone.emplace_back(xOf(previous->firstTime), yOf(previous->first));
        p.setPen(QPen(s.colour, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setBrush(s.colour);
        for (const QPointF& pt : lone) p.drawEllipse(pt, 2, 2);
    }
    p.setClipping(false);
    if (!any && !scene.emptyText.isEmpty()) {
        p.setPen(Qt::darkGray);
        p.drawText(plot, Qt::AlignCenter, scene.emptyText);
    }
    p.restore();
}

}  // namespace talvex::ui
