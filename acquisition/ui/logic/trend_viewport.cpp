#include "talvex/ui/logic/trend_viewport.hpp"

#include <algorithm>
#include <cmath>

#include "talvex/ui/logic/ole_date.hpp"
#include "talvex/ui/logic/time_axis.hpp"

namespace talvex::ui {
namespace {

constexpr double kSecondsPerDay = 86400;
constexpr double kOleDateOf1970 = 25569;  // automation date of 1970-01-01 00:00:00

double oleFromCivilSeconds(double s) {
    return kOleDateOf1970 + s / kSecondsPerDay;
}

double civilSecondsFromOle(double d) {
    return std::round((d - kOleDateOf1970) * kSecondsPerDay);
}

}  // namespace

void TrendViewport::setWhole(double from, double to) {
    if (to < from) std::swap(from, to);
    // A single stored time still gets a period around it.
    if (to - from < kMinSpan) {
        const double middle = (from + to) / 2;
        from = middle - kMinSpan / 2;
        to = middle + kMinSpan / 2;
    }
    wholeFrom_ = from;
    wholeTo_ = to;
    hasWhole_ = true;
    showWhole();
}

void TrendViewport::showWhole() {
    from_ = wholeFrom_;
    to_ = wholeTo_;
}

void TrendViewport::zoomAt(double anchor, double factor) {
    if (!(factor > 0)) return;
    anchor = std::clamp(anchor, 0.0, 1.0);
    const double at = from_ + anchor * span();
    const double span2 = std::clamp(span() * factor, kMinSpan, wholeTo_ - wholeFrom_);
    from_ = at - anchor * span2;
    to_ = from_ + span2;
    keepInside();
}

void TrendViewport::panBy(double fraction) {
    const double shift = fraction * span();
    from_ += shift;
    to_ += shift;
    keepInside();
}

void TrendViewport::zoomTo(double a, double b) {
    if (b < a) std::swap(a, b);
    if (b - a < kMinSpan) {
        const double middle = (a + b) / 2;
        a = middle - kMinSpan / 2;
        b = middle + kMinSpan / 2;
    }
    from_ = a;
    to_ = b;
    keepInside();
}

// The view never leaves the whole period: a pan stops at its ends, a period longer than it is it.
void TrendViewport::keepInside() {
    const double s = std::min(span(), wholeTo_ - wholeFrom_);
    if (from_ < wholeFrom_) from_ = wholeFrom_;
    if (from_ + s > wholeTo_) from_ = wholeTo_ - s;
    to_ = from_ + s;
}

std::vector<TrendTick> trendTimeTicks(double from, double to, int width) {
    std::vector<TrendTick> out;
    if (!(to > from) || width < 1) return out;
    const TimeStepChoice choice = chooseTimeStep(to - from, width);
    const TimeStep& step = *choice.step;
    // Year steps grow to whole multiples of a year when years would crowd the axis.
    int count = step.count;
    if (step.unit == TimeUnit::Year) {
        const double years = (to - from) / (365.25 * kSecondsPerDay);
        const int room = std::max(2, width / 60);
        while (years / count > room) count *= years / count > 5 * room ? 10 : 2;
    }
    for (const double d :
         timeTicks(oleFromCivilSeconds(from), oleFromCivilSeconds(to), step.unit, count, 200))
        out.push_back({civilSecondsFromOle(d), formatOleDate(d, step.format)});
    return out;
}

std::vector<double> trendValueTicks(double low, double high, int count) {
    std::vector<double> out;
    if (!(high > low) || count < 1) return out;
    const double raw = (high - low) / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    for (double v = std::ceil(low / step) * step; v <= high + step * 1e-9; v += step)
        out.push_back(std::abs(v) < step * 1e-9 ? 0 : v);
    return out;
}

}  // namespace talvex::ui
