// The trend window over a real SensorDB.db: the whole stored period first, then the wheel, a drag
// and a band move the shown period exactly as the input says, Home brings the whole period back, the
// columns read follow the period, the alarm threshold is drawn, the exports are written and a language
// switch re-labels the window but not the CSV.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include "talvex/acquisition/measurement_db.hpp"
#include "talvex/fleet/forwarder.hpp"
#include "talvex/language.hpp"
#include "talvex/testing/find_child.hpp"
#include "talvex/testing/pg_server.hpp"
#include "talvex/testing/temp_dir.hpp"
#include "trend/trend_plot.hpp"
#include "trend/trend_window.hpp"

namespace talvex::ui {
namespace {

using acquisition::civilSeconds;
using acquisition::formatCivilSeconds;

double at(const char* text) {
    return *civilSeconds(text);
}

class TrendWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setActiveLanguage(Language::English);
        acquisition::MeasurementDb db(path(), nullptr, nullptr);
        ASSERT_EQ(db.open(), 0);
        // Sensor 1 every minute for two days with an hour missing; sensor 2 every five minutes, from
        // noon of the first day.
        const double t0 = at("2026-06-01 00:00:00");
        for (int m = 0; m < 2 * 1440; ++m) {
            if (m >= 600 && m < 660) continue;
            ASSERT_EQ(db.insert({"1", formatCivilSeconds(std::uint32_t(t0 + m * 60)),
                                 std::to_string(100 + m % 50), "0", "40", "2", "0", "0", "0x0001"}),
                      0);
            if (m >= 720 && m % 5 == 0) {
                ASSERT_EQ(db.insert({"2", formatCivilSeconds(std::uint32_t(t0 + m * 60)), "60", "0", "35",
                                     "1", "0", "0", "0x0001"}),
                          0);
            }
        }
    }
    std::string path() const { return dir_.file(acquisition::kDatabaseFileName); }
    // Waits for the reads asked so far to be drawn.
    static bool settled(TrendWindow& w) {
        QTest::qWait(1);
        return QTest::qWaitFor([&] { return !w.reading(); }, 5000) && (QTest::qWait(5), !w.reading());
    }
    talvex::testing::TempDir dir_;
};

TEST_F(TrendWindowTest, ZoomPanAndBandMoveThePeriodAsTheInputSays) {
    TrendWindow w(path(), [](int sensor) {
        acquisition::AlarmThresholds t;
        if (sensor == 1) t.hydrogen = 150;
        return t;
    });
    w.resize(1000, 560);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.showSensors(QStringLiteral("1,2"), acquisition::TrendQuantity::H2InOil);
    ASSERT_TRUE(settled(w));
    TrendPlot& plot = *w.plot();
    const TrendViewport& v = plot.viewport();
    // The joint stored period of both sensors.
    EXPECT_EQ(v.from(), at("2026-06-01 00:00:00"));
    EXPECT_EQ(v.to(), at("2026-06-02 23:59:00"));
    ASSERT_EQ(plot.scene().series.size(), 2u);
    EXPECT_EQ(int(plot.scene().series[0].columns.size()), plot.plotColumns());
    ASSERT_EQ(plot.scene().thresholds.size(), 1u);
    EXPECT_EQ(plot.scene().thresholds[0].value, 150);
    EXPECT_EQ(w.status(), QStringLiteral("3252 rows in the period"));  // 2880 - 60 and 432
    const QRectF area = plot.plotArea();

    // One wheel notch in at a quarter of the width: 80 % of the span, the time there stays put.
    const double span0 = v.span();
    const double x = area.left() + area.width() / 4;
    const double anchored = plot.timeAt(x);
    QWheelEvent wheel(QPointF(x, area.center().y()), plot.mapToGlobal(QPointF(x, area.center().y())),
                      QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plot, &wheel);
    EXPECT_NEAR(v.span(), span0 * 0.8, 1e-6);
    EXPECT_NEAR(plot.timeAt(x), anchored, 1e-6);
    ASSERT_TRUE(settled(w));
    // The columns read are the new period's.
    for (const auto& c : plot.scene().series[0].columns) {
        EXPECT_GE(double(c.start), std::floor(v.from()));
        EXPECT_LE(double(c.end), std::ceil(v.to()) + 1);
    }

    // A drag 100 pixels to the left shows what lay 100 pixels' worth of time later.
    const double from1 = v.from(), span1 = v.span();
    const QPoint start(int(area.center().x()), int(area.center().y()));
    QTest::mousePress(&plot, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&plot, start - QPoint(100, 0));
    QTest::mouseRelease(&plot, Qt::LeftButton, Qt::NoModifier, start - QPoint(100, 0));
    EXPECT_NEAR(v.from(), from1 + 100 / area.width() * span1, 1e-6);
    EXPECT_NEAR(v.span(), span1, 1e-6);
    // Dragged past the start of the stored history, the view stops there.
    QTest::mousePress(&plot, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&plot, start + QPoint(800, 0));
    QTest::mouseRelease(&plot, Qt::LeftButton, Qt::NoModifier, start + QPoint(800, 0));
    EXPECT_EQ(v.from(), at("2026-06-01 00:00:00"));
    EXPECT_NEAR(v.span(), span1, 1e-6);

    // A band drawn with the right button from 200 to 400 pixels shows just that period.
    const double bandFrom = plot.timeAt(area.left() + 200), bandTo = plot.timeAt(area.left() + 400);
    const int y = int(area.center().y());
    QTest::mousePress(&plot, Qt::RightButton, Qt::NoModifier, QPoint(int(area.left()) + 200, y));
    QTest::mouseMove(&plot, QPoint(int(area.left()) + 400, y));
    QTest::mouseRelease(&plot, Qt::RightButton, Qt::NoModifier, QPoint(int(area.left()) + 400, y));
    EXPECT_NEAR(v.from(), bandFrom, 1e-6);
    EXPECT_NEAR(v.to(), bandTo, 1e-6);
    ASSERT_TRUE(settled(w));

    // The read-out names the time and each sensor's value under the cursor.
    QTest::mouseMove(&plot, QPoint(int(area.center().x()), y));
    EXPECT_TRUE(w.readout().startsWith(QString::fromStdString(
        formatCivilSeconds(std::uint32_t(plot.timeAt(int(area.center().x())))).substr(0, 13))))
        << w.readout().toStdString();
    for (const char* sensor : {"Sensor 1: ", "Sensor 2: "})
        EXPECT_TRUE(w.readout().contains(QLatin1String(sensor))) << w.readout().toStdString();

    // Exports of what is shown; the CSV has a row per column of each sensor whatever the language.
    setActiveLanguage(Language::Chinese);
    w.retranslate();
    EXPECT_EQ(plot.scene().series[0].label, QString::fromStdString(GetText("IDS_Trend_Sensor")).arg(1));
    const QString png = QString::fromStdString(dir_.file("t.png")),
                  svg = QString::fromStdString(dir_.file("t.svg")),
                  csv = QString::fromStdString(dir_.file("t.csv"));
    ASSERT_TRUE(w.exportPng(png));
    ASSERT_TRUE(w.exportSvg(svg));
    ASSERT_TRUE(w.exportCsv(csv));
    EXPECT_EQ(QImage(png).size(), plot.size());
    QFile svgFile(svg);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svgFile.readAll().contains("<svg"));
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csvFile.readAll().split('\n');
    EXPECT_EQ(lines.front(), "sensor,start,end,count,min,max,first,last");
    EXPECT_EQ(lines.size(), 1 + 2 * plot.plotColumns() + 1);  // the header, the rows, the final newline
    setActiveLanguage(Language::English);

    // Home: the whole period again.
    w.activateWindow();
    plot.setFocus();
    QTest::keyClick(&plot, Qt::Key_Home);
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(v.from(), at("2026-06-01 00:00:00"));
    EXPECT_EQ(v.to(), at("2026-06-02 23:59:00"));
}

// A newer read replaces an older one: after a burst of wheel steps the columns drawn are those of
// the period shown last.
// A Central store field reads what a gateway shipped into the central PostgreSQL store: the same
// columns the local file gives. A connection string that cannot be used is refused before anything
// is read.
TEST_F(TrendWindowTest, TheCentralStoreShowsWhatTheGatewayShipped) {
    talvex::testing::PgServer server;
    ASSERT_TRUE(server.running()) << server.error();
    fleet::ForwarderOptions o;
    o.dataDir = dir_.path();
    o.conninfo = server.conninfo();
    o.gateway = "gw1";
    o.version = "test";
    fleet::Forwarder forwarder(o);
    ASSERT_NE(forwarder.drain().kind, fleet::StepResult::Kind::Failed);

    TrendWindow w(path(), nullptr);
    w.resize(1000, 560);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* central = talvex::testing::child<QLineEdit>(&w, "trendCentral");
    auto* gateway = talvex::testing::child<QLineEdit>(&w, "trendGateway");
    central->setText(QString::fromStdString(server.conninfo()) + QStringLiteral(" password=x"));
    w.showSensors(QStringLiteral("1,2"), acquisition::TrendQuantity::H2InOil);
    EXPECT_TRUE(w.status().contains(QStringLiteral("cannot be used"))) << w.status().toStdString();
    EXPECT_FALSE(w.reading());

    central->setText(QString::fromStdString(server.conninfo()));
    gateway->setText(QStringLiteral("gw1"));
    w.showSensors(QStringLiteral("1,2"), acquisition::TrendQuantity::H2InOil);
    ASSERT_TRUE(settled(w));
    TrendPlot& plot = *w.plot();
    EXPECT_EQ(plot.viewport().from(), at("2026-06-01 00:00:00"));
    EXPECT_EQ(plot.viewport().to(), at("2026-06-02 23:59:00"));
    acquisition::TrendSetRequest r;
    r.sensors = {1, 2};
    r.from = std::uint32_t(plot.viewport().from());
    r.to = std::uint32_t(plot.viewport().to());
    r.columns = plot.plotColumns();
    const acquisition::TrendSet local = acquisition::readTrendSet(path(), r);
    ASSERT_TRUE(local.ok);
    ASSERT_EQ(plot.scene().series.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        const auto& got = plot.scene().series[s].columns;
        const auto& want = local.results[s].columns;
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(std::vector<double>(
                          {double(got[i].count), got[i].min, got[i].max, got[i].first, got[i].last}),
                      std::vector<double>(
                          {double(want[i].count), want[i].min, want[i].max, want[i].first, want[i].last}))
                << "sensor " << s + 1 << ", column " << i;
    }
    // Another gateway shipped nothing of these sensors.
    gateway->setText(QStringLiteral("gw2"));
    w.showSensors(QStringLiteral("1,2"), acquisition::TrendQuantity::H2InOil);
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(w.status(), QStringLiteral("No stored measurement in this period"));
}

TEST_F(TrendWindowTest, TheNewestReadWins) {
    TrendWindow w(path(), nullptr);
    w.resize(900, 500);
    w.show();
    w.showSensors(QStringLiteral("1"), acquisition::TrendQuantity::Temperature);
    ASSERT_TRUE(settled(w));
    TrendPlot& plot = *w.plot();
    const QRectF area = plot.plotArea();
    for (int i = 0; i < 12; ++i) {
        const QPointF p(area.left() + area.width() * (i % 3) / 3, area.center().y());
        QWheelEvent wheel(p, plot.mapToGlobal(p), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&plot, &wheel);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(settled(w));
    const auto& columns = plot.scene().series.at(0).columns;
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(double(columns.front().start), std::floor(plot.viewport().from()));
    EXPECT_EQ(double(columns.back().end), std::ceil(plot.viewport().to()) + 1);
}

}  // namespace
}  // namespace talvex::ui
