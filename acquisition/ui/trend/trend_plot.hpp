// The drawing area of the trend window: paints the scene over the period the viewport shows and turns
// the mouse into viewport changes (wheel zooms around the cursor, a left drag pans, a right or shifted
// drag draws a band to zoom to). The columns already read are drawn at once at the new period; the
// window reads the new period's columns and hands them over.
#pragma once

#include <QPoint>
#include <QWidget>

#include "talvex/ui/logic/trend_viewport.hpp"
#include "talvex/ui/trend/trend_painter.hpp"

class QRubberBand;

namespace talvex::ui {

class TrendPlot : public QWidget {
    Q_OBJECT
  public:
    explicit TrendPlot(QWidget* parent = nullptr);

    TrendViewport& viewport() { return viewport_; }
    const TrendScene& scene() const { return scene_; }
    void setScene(TrendScene scene);
    // Pixel columns of the curve area: how many columns a read asks for.
    int plotColumns() const;
    // The time under a widget x (the curve area's left edge is its start).
    double timeAt(double x) const;
    QRectF plotArea() const;

  signals:
    // The input moved the viewport.
    void periodChanged();
    // The mouse is over the curves at this time (civil seconds); NaN: it left them.
    void cursorAt(double time);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    TrendViewport viewport_;
    TrendScene scene_;
    enum class Drag { None, Pan, Band } drag_ = Drag::None;
    QPoint pressAt_, lastAt_;
    QRubberBand* band_ = nullptr;
};

}  // namespace talvex::ui
