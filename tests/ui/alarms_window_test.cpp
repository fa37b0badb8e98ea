// Alarms in the workbench window, end to end: the simulated bus's sensor 1 ramps its hydrogen over
// the threshold it holds itself (registers 152..156, read through the link's operation slot), the
// real poller feeds the alarm monitor, and the alarm list, the channel tree and the AlarmEvent
// table of SensorDB.db show it; acknowledging writes an ack row with the operator's name.
#include <sqlite3.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "alarm_panel.hpp"
#include "alarm_watch.hpp"
#include "talvex/acquisition/acquisition_engine.hpp"
#include "talvex/language.hpp"
#include "talvex/sim/sim_bus.hpp"
#include "talvex/testing/find_child.hpp"
#include "talvex/ui/acquisition/page_factory.hpp"
#include "talvex/ui/channel_tree_widget.hpp"
#include "talvex/ui/main_window.hpp"
#include "talvex/ui/page.hpp"
#include "talvex/ui/ui_text.hpp"
#include "ui_fixture.hpp"
#include "workbench_link.hpp"

namespace talvex::ui::test {
namespace {

constexpr int kWaitMs = 20000;  // a few bus rounds; CI shares two cores

class RampBus final : public acquisition::StartedBus {
  public:
    explicit RampBus(const sim::BusOptions& o) : bus_(o) {}
    bool start(std::string& error) { return bus_.start(&error); }
    std::string path() const override { return bus_.slavePath(); }

  private:
    sim::SimBus bus_;
};

// Sensor 1 (its own hydrogen threshold: 500 ppm) climbs from 100 to 900 ppm within two seconds.
acquisition::BusStarter rampStarter() {
    return [](int baud, SensorModel, std::string& error) -> std::unique_ptr<acquisition::StartedBus> {
        sim::BusOptions o;
        o.baud = baud;
        sim::SensorConfig s = sim::defaultSensorConfig(1, SensorModel::KA);
        s.h2Ramp = sim::HydrogenRamp{100, 900, 2};
        o.sensors = {s};
        auto bus = std::make_unique<RampBus>(o);
        if (!bus->start(error)) return nullptr;
        return bus;
    };
}

struct EventRow {
    std::string kind, state, by;
};

std::vector<EventRow> eventRows(const std::string& path) {
    std::vector<EventRow> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(
                db, "select Kind, State, coalesce(By, '') from AlarmEvent where SensorId = 1 order by rowid",
                -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                rows.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                reinterpret_cast<const char*>(sqlite3_column_text(st, 2))});
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

class AlarmsInWindow : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        session().selectedSensorId = 1;
        const acquisition::EngineOptions o = programEngineOptions(dir_);
        dbPath_ = o.databasePath;
        engine_ = std::make_unique<acquisition::AcquisitionEngine>(arbiter_, store_, session(), o);
        MainWindowOptions wo;
        wo.model = SensorModel::KA;
        wo.databasePath = o.databasePath;
        wo.pageFactory = createAcquisitionLayerPage;
        link_ = std::make_unique<app::WorkbenchLink>(engine_.get(), &arbiter_, rampStarter());
        wo.link = link_.get();
        options_ = wo;
        makeWindow();
    }
    void makeWindow() {
        window_ = std::make_unique<CMorvaneDlg>(options_, CoreRefs{engine_.get(), &arbiter_, &store_});
        window_->show();
    }
    void TearDown() override {
        if (window_->connected()) window_->toggleConnection();
        window_.reset();
        link_.reset();
        engine_.reset();
        UiTest::TearDown();
    }
    void connectBus() {
        auto* ports = talvex::testing::child<QComboBox>(window_.get(), "portList");
        ports->setCurrentIndex(ports->count() - 1);
        window_->connectButton()->click();
        ASSERT_TRUE(window_->connected());
    }
    QTreeWidget* list() const { return talvex::testing::child<QTreeWidget>(window_.get(), "alarmList"); }
    // Rows of the list for sensor 1's hydrogen alarm (the ramp may raise its rate alarm too).
    std::vector<QTreeWidgetItem*> hydrogenRows() const {
        std::vector<QTreeWidgetItem*> rows;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list()->topLevelItem(i);
            if (item->text(1) == "1" && item->text(2) == alarmKindText(acquisition::AlarmKind::Hydrogen))
                rows.push_back(item);
        }
        return rows;
    }
    QStringList hydrogenStates() const {
        QStringList states;
        for (const QTreeWidgetItem* item : hydrogenRows()) states << item->text(5);
        return states;
    }

    std::string dbPath_;
    MainWindowOptions options_;
    acquisition::LinkArbiter arbiter_;
    acquisition::RecordStore store_;
    std::unique_ptr<acquisition::AcquisitionEngine> engine_;
    std::unique_ptr<app::WorkbenchLink> link_;
    std::unique_ptr<CMorvaneDlg> window_;
};

TEST_F(AlarmsInWindow, ARampOverTheSensorsThresholdShowsOneAlarmMarksTheTreeAndIsAcknowledged) {
    AlarmWatch* watch = alarmWatchOf(window_.get());
    ASSERT_NE(watch, nullptr);
    window_->tree()->select({0, 0});  // the channel page shows Node1 (sensor 1) while it connects
    const auto* h2Field =
        talvex::testing::child<QLineEdit>(window_->page(PageSlot::Configuration), "alarmH2Edit");
    EXPECT_EQ(h2Field->placeholderText(), "");
    connectBus();
    QTRY_VERIFY_WITH_TIMEOUT(hydrogenStates() == QStringList{uiText("IDS_Alarm_StateActive")}, kWaitMs);
    // The sensor's own threshold appears on the page as soon as it is read, without choosing again.
    QTRY_COMPARE_WITH_TIMEOUT(h2Field->placeholderText(), QStringLiteral("500"), kWaitMs);

    // The threshold in force is the sensor's own, read from its registers.
    const auto own = watch->monitor().sensorThresholds(1);
    ASSERT_TRUE(own && own->hydrogen);
    EXPECT_EQ(*own->hydrogen, 500);
    const QTreeWidgetItem* row = hydrogenRows().front();
    EXPECT_EQ(row->text(4), "500");
    EXPECT_EQ(row->background(0).color(), QColor(255, 190, 190));  // an unacknowledged alarm

    // Node1 polls sensor 1: its node carries the alarm icon and says which alarm.
    const QTreeWidgetItem* node = window_->tree()->itemAt({0, 0});
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(ChannelTreeWidget::alarmOf(node).contains(alarmKindText(acquisition::AlarmKind::Hydrogen)));
    EXPECT_TRUE(ChannelTreeWidget::alarmOf(window_->tree()->itemAt({0, 1})).isEmpty());

    // More polls over the threshold raise nothing more.
    const std::size_t polled = store_.recordCount("1");
    QTRY_VERIFY_WITH_TIMEOUT(store_.recordCount("1") >= polled + 2, kWaitMs);
    EXPECT_EQ(hydrogenStates().size(), 1);

    list()->setCurrentItem(hydrogenRows().front());
    talvex::testing::child<QPushButton>(window_.get(), "ackButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(hydrogenStates() == QStringList{uiText("IDS_Alarm_StateActiveAcked")}, kWaitMs);
    EXPECT_EQ(hydrogenRows().front()->text(6), QString::fromStdString(AlarmWatch::operatorName()));

    std::vector<std::string> hydrogen;
    for (const EventRow& r : eventRows(dbPath_))
        if (r.kind == "h2") hydrogen.push_back(r.state + ":" + r.by);
    EXPECT_EQ(hydrogen, (std::vector<std::string>{"raise:", "ack:" + AlarmWatch::operatorName()}));

    // The list speaks the other language too.
    window_->switchLanguage(QStringLiteral("Chinese"));
    EXPECT_EQ(hydrogenStates(), QStringList{QString::fromUtf8("报警中，已确认")});
    EXPECT_TRUE(
        ChannelTreeWidget::alarmOf(window_->tree()->itemAt({0, 0})).contains(QString::fromUtf8("氢气")));
}

// Talvex's own thresholds for a channel: typed on the channel page, saved with the channel into a
// section of Config.ini of their own (the channel keys stay as they were), handed to the monitor for
// the sensor the channel polls, and read again by the next window.
TEST_F(AlarmsInWindow, ThresholdsEditedOnTheChannelPageReachTheEngineAndSurviveAReload) {
    const std::filesystem::path config = window_->channels().configFile();
    const int networks = window_->tree()->topLevelItem(0)->childCount();
    window_->tree()->select({0, 1});
    window_->tree()->select({0, 0});  // Node1: channel 1, sensor 1
    const QWidget* cfg = window_->page(PageSlot::Configuration);
    const auto field = [&](const char* name) { return talvex::testing::child<QLineEdit>(cfg, name); };
    const auto save = [&] { talvex::testing::child<QPushButton>(cfg, "saveButton")->click(); };
    save();  // the channel as the page saves it, with no thresholds of its own
    const std::string before = readFile(config);
    EXPECT_EQ(before.find("AlarmThresholds"), std::string::npos);

    // Not a number: said, and neither the file nor the engine changes.
    field("alarmH2Edit")->setText("25O");
    save();
    EXPECT_TRUE(prompts_.saw(uiText("IDS_Alarm_ThresholdBad")));
    EXPECT_EQ(readFile(config), before);
    EXPECT_FALSE(alarmWatchOf(window_.get())->monitor().thresholdsInForce(1).hydrogen);

    field("alarmH2Edit")->setText("250");
    field("alarmTempEdit")->setText("70.5");
    save();
    const acquisition::AlarmThresholds t = alarmWatchOf(window_.get())->monitor().thresholdsInForce(1);
    EXPECT_EQ(t.hydrogen, 250);
    EXPECT_FALSE(t.rate);  // empty: the sensor's own, none read yet
    EXPECT_EQ(t.temperature, 70.5);
    EXPECT_EQ(readFile(config), before + "[AlarmThresholds]\r\nChannel1=250,,70.5\r\n");

    window_.reset();
    makeWindow();
    cfg = window_->page(PageSlot::Configuration);
    AlarmWatch* watch = alarmWatchOf(window_.get());
    QTRY_VERIFY(watch->monitor().thresholdsInForce(1).hydrogen == 250.0);
    EXPECT_EQ(watch->monitor().thresholdsInForce(1).temperature, 70.5);
    EXPECT_EQ(window_->tree()->topLevelItem(0)->childCount(), networks);  // the section is no network
    window_->tree()->select({0, 1});
    EXPECT_EQ(field("alarmH2Edit")->text(), "");
    window_->tree()->select({0, 0});
    EXPECT_EQ(field("alarmH2Edit")->text(), "250");
    EXPECT_EQ(field("alarmRocEdit")->text(), "");
    EXPECT_EQ(field("alarmTempEdit")->text(), "70.5");

    // The language box converts Config.ini's channel labels; the thresholds stay as they were.
    window_->switchLanguage(QStringLiteral("Chinese"));
    EXPECT_NE(readFile(config).find("[AlarmThresholds]\r\nChannel1=250,,70.5\r\n"), std::string::npos);
    alarmWatchOf(window_.get())->applyConfiguredThresholds();
    EXPECT_EQ(alarmWatchOf(window_.get())->monitor().thresholdsInForce(1).hydrogen, 250);
}

}  // namespace
}  // namespace talvex::ui::test
