#include "trend_plot.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QWheelEvent>
#include <cmath>
#include <limits>

namespace talvex::ui {
namespace {

constexpr double kZoomPerNotch = 0.8;  // one wheel notch shows 80 % of the period
constexpr int kBandMinimumPixels = 4;  // a shorter band is a click, not a period

}  // namespace

TrendPlot::TrendPlot(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setMinimumSize(320, 200);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TrendPlot::setScene(TrendScene scene) {
    scene_ = std::move(scene);
    update();
}

QRectF TrendPlot::plotArea() const {
    return trendPlotArea(QRectF(rect()));
}

int TrendPlot::plotColumns() const {
    return std::max(1, int(plotArea().width()));
}

double TrendPlot::timeAt(double x) const {
    const QRectF plot = plotArea();
    return viewport_.from() + (x - plot.left()) / plot.width() * viewport_.span();
}

void TrendPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The columns read for an earlier period stay where their times put them until the new ones come.
    scene_.from = viewport_.from();
    scene_.to = viewport_.to();
    paintTrend(p, QRectF(rect()), scene_);
}

void TrendPlot::wheelEvent(QWheelEvent* event) {
    if (!viewport_.hasWhole()) return;
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    const QRectF plot = plotArea();
    viewport_.zoomAt((event->position().x() - plot.left()) / plot.width(), std::pow(kZoomPerNotch, notches));
    event->accept();
    update();
    emit periodChanged();
}

void TrendPlot::mousePressEvent(QMouseEvent* event) {
    if (!viewport_.hasWhole()) return;
    pressAt_ = lastAt_ = event->position().toPoint();
    const bool band = event->button() == Qt::RightButton ||
                      (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (band) {
        drag_ = Drag::Band;
        if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, this);
        const QRectF plot = plotArea();
        band_->setGeometry(QRect(QPoint(pressAt_.x(), int(plot.top())), QSize(1, int(plot.height()))));
        band_->show();
    } else if (event->button() == Qt::LeftButton) {
        drag_ = Drag::Pan;
        setCursor(Qt::ClosedHandCursor);
    }
}

void TrendPlot::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QRectF plot = plotArea();
    if (drag_ == Drag::Pan && at.x() != lastAt_.x()) {
        viewport_.panBy(-(at.x() - lastAt_.x()) / plot.width());
        lastAt_ = at;
        update();
        emit periodChanged();
    } else if (drag_ == Drag::Band) {
        const int left = std::min(pressAt_.x(), at.x()), right = std::max(pressAt_.x(), at.x());
        band_->setGeometry(QRect(QPoint(left, int(plot.top())), QSize(right - left + 1, int(plot.height()))));
    }
    if (plot.contains(event->position()) && viewport_.hasWhole())
        emit cursorAt(timeAt(event->position().x()));
    else
        emit cursorAt(std::numeric_limits<double>::quiet_NaN());
}

void TrendPlot::mouseReleaseEvent(QMouseEvent* event) {
    const Drag was = drag_;
    drag_ = Drag::None;
    unsetCursor();
    if (was != Drag::Band) return;
    band_->hide();
    const double x = event->position().x();
    if (std::abs(x - pressAt_.x()) < kBandMinimumPixels) return;
    viewport_.zoomTo(timeAt(pressAt_.x()), timeAt(x));
    update();
    emit periodChanged();
}

void TrendPlot::leaveEvent(QEvent*) {
    emit cursorAt(std::numeric_limits<double>::quiet_NaN());
}

}  // namespace talvex::ui
