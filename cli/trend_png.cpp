#include "trend_png.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "talvex/ui/trend/trend_painter.hpp"

namespace talvex::cli {

int trendPngColumns(int width) {
    return std::max(1, int(ui::trendPlotArea(QRectF(0, 0, width, 100)).width()));
}

bool writeTrendPng(const std::string& path, int width, int height, acquisition::TrendQuantity quantity,
                   const std::vector<int>& sensors, const acquisition::TrendSet& set,
                   const std::map<int, acquisition::AlarmThresholds>& thresholds, std::string& error) {
    // Text needs a GUI application; on a server without a display the offscreen platform draws it.
    // It lives only while drawing: one left for the exit handlers would end after Qt's own statics.
    std::unique_ptr<QGuiApplication> app;
    int argc = 1;
    char name[] = "talvex-cli";
    char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    ui::TrendScene scene;
    scene.from = set.from;
    scene.to = set.to;
    for (std::size_t i = 0; i < set.results.size() && i < sensors.size(); ++i) {
        ui::TrendSeries s;
        s.sensor = sensors[i];
        s.colour = ui::trendSeriesColour(int(i));
        s.columns = set.results[i].columns;
        scene.series.push_back(std::move(s));
    }
    scene.thresholds = ui::trendThresholds(quantity, sensors, [&](int sensor) {
        const auto found = thresholds.find(sensor);
        return found == thresholds.end() ? acquisition::AlarmThresholds{} : found->second;
    });
    ui::labelTrendScene(scene, quantity, Language::English);
    QImage image(width, height, QImage::Format_RGB32);
    {
        QPainter p(&image);
        ui::paintTrend(p, QRectF(image.rect()), scene);
    }
    if (image.save(QString::fromStdString(path), "PNG")) return true;
    error = path;
    return false;
}

}  // namespace talvex::cli
