// The period a trend view shows, and how wheel, drag and rubber band move it: Qt-free so that the
// rules are the same for the window and the command line's rendering, and testable headless.
// Times are civil seconds (the stored local-time texts, no time zone applied).
#pragma once

#include <string>
#include <vector>

namespace talvex::ui {

class TrendViewport {
  public:
    // The shortest period shown: below this a zoom stops.
    static constexpr double kMinSpan = 10;

    // The whole stored period; the view shows it.
    void setWhole(double from, double to);
    void showWhole();
    bool hasWhole() const { return hasWhole_; }
    double from() const { return from_; }
    double to() const { return to_; }
    double span() const { return to_ - from_; }
    double wholeFrom() const { return wholeFrom_; }
    double wholeTo() const { return wholeTo_; }

    // factor < 1 zooms in, > 1 out; the time at `anchor` (0 = left edge, 1 = right edge) stays put.
    void zoomAt(double anchor, double factor);
    // Moves by `fraction` of the span shown (positive: later); stops at the ends of the whole period.
    void panBy(double fraction);
    // Shows the period between two times, given in either order.
    void zoomTo(double a, double b);

  private:
    void keepInside();
    bool hasWhole_ = false;
    double wholeFrom_ = 0, wholeTo_ = 0, from_ = 0, to_ = 0;
};

struct TrendTick {
    double time = 0;  // civil seconds
    std::string label;
};

// Ticks for [from, to] on an axis `width` pixels wide, in steps from a second to a year, aligned to
// the calendar (minutes at :00, months on the 1st ...).
std::vector<TrendTick> trendTimeTicks(double from, double to, int width);

// Ticks for a value axis: a step of 1, 2 or 5 times a power of ten giving about `count` ticks.
std::vector<double> trendValueTicks(double low, double high, int count);

}  // namespace talvex::ui
