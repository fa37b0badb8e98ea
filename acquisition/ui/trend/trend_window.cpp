#include "trend_window.hpp"

#include <unistd.h>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSvgGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

#include "talvex/channel_table.hpp"
#include "talvex/fleet/pg_connection.hpp"
#include "talvex/language.hpp"
#include "talvex/sensor_id_list.hpp"
#include "talvex/ui/ui_text.hpp"
#include "trend_plot.hpp"

namespace talvex::ui {
namespace {

using acquisition::TrendQuantity;
constexpr int kQuantityCount = 6;

QString quantityKey(int index) {
    return QStringLiteral("IDS_Trend_Q%1").arg(index);
}

}  // namespace

TrendWindow::TrendWindow(std::string databasePath, TrendThresholdSource thresholds, QWidget* parent)
    : QWidget(parent, Qt::Window),
      databasePath_(std::move(databasePath)),
      thresholds_(std::move(thresholds)) {
    query_ = new TrendQuery(this);
    coalesce_ = new QTimer(this);
    coalesce_->setSingleShot(true);
    coalesce_->setInterval(0);

    sensorsLabel_ = new QLabel(this);
    sensorsEdit_ = new QLineEdit(this);
    sensorsEdit_->setObjectName(QStringLiteral("trendSensors"));
    sensorsEdit_->setText(QString::number(session().selectedSensorId.load()));
    quantityLabel_ = new QLabel(this);
    quantityBox_ = new QComboBox(this);
    quantityBox_->setObjectName(QStringLiteral("trendQuantity"));
    for (int i = 0; i < kQuantityCount; ++i) quantityBox_->addItem(QString(), i);
    centralLabel_ = new QLabel(this);
    centralEdit_ = new QLineEdit(this);
    centralEdit_->setObjectName(QStringLiteral("trendCentral"));
    gatewayLabel_ = new QLabel(this);
    gatewayEdit_ = new QLineEdit(this);
    gatewayEdit_->setObjectName(QStringLiteral("trendGateway"));
    showButton_ = new QPushButton(this);
    wholeButton_ = new QPushButton(this);
    pngButton_ = new QPushButton(this);
    svgButton_ = new QPushButton(this);
    csvButton_ = new QPushButton(this);
    plot_ = new TrendPlot(this);
    plot_->setObjectName(QStringLiteral("trendPlot"));
    readout_ = new QLabel(this);
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_ = new QLabel(this);
    help_ = new QLabel(this);

    auto* controls = new QHBoxLayout;
    controls->addWidget(sensorsLabel_);
    controls->addWidget(sensorsEdit_, 1);
    controls->addWidget(quantityLabel_);
    controls->addWidget(quantityBox_);
    controls->addWidget(showButton_);
    controls->addWidget(wholeButton_);
    controls->addStretch();
    controls->addWidget(pngButton_);
    controls->addWidget(svgButton_);
    controls->addWidget(csvButton_);
    // Where the rows come from: this computer's SensorDB.db, or a gateway's rows in the central store.
    auto* source = new QHBoxLayout;
    source->addWidget(centralLabel_);
    source->addWidget(centralEdit_, 3);
    source->addWidget(gatewayLabel_);
    source->addWidget(gatewayEdit_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(source);
    layout->addWidget(plot_, 1);
    layout->addWidget(readout_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(help_);
    layout->addLayout(bottom);
    resize(1000, 560);

    const auto showTyped = [this] {
        showSensors(sensorsEdit_->text(), static_cast<TrendQuantity>(quantityBox_->currentData().toInt()));
    };
    connect(showButton_, &QPushButton::clicked, this, showTyped);
    connect(sensorsEdit_, &QLineEdit::returnPressed, this, showTyped);
    connect(centralEdit_, &QLineEdit::returnPressed, this, showTyped);
    connect(gatewayEdit_, &QLineEdit::returnPressed, this, showTyped);
    connect(quantityBox_, &QComboBox::activated, this, showTyped);
    connect(wholeButton_, &QPushButton::clicked, this, [this] { showWholePeriod(); });
    auto* home = new QShortcut(QKeySequence(Qt::Key_Home), this);
    connect(home, &QShortcut::activated, this, [this] { showWholePeriod(); });
    connect(pngButton_, &QPushButton::clicked, this, [this] { exportWithDialog(QStringLiteral("png")); });
    connect(svgButton_, &QPushButton::clicked, this, [this] { exportWithDialog(QStringLiteral("svg")); });
    connect(csvButton_, &QPushButton::clicked, this, [this] { exportWithDialog(QStringLiteral("csv")); });
    connect(plot_, &TrendPlot::periodChanged, coalesce_, qOverload<>(&QTimer::start));
    connect(coalesce_, &QTimer::timeout, this, [this] { readShownPeriod(); });
    connect(plot_, &TrendPlot::cursorAt, this, [this](double t) { showCursor(t); });
    connect(query_, &TrendQuery::finished, this, [this](const TrendQueryOutput& out) { takeResult(out); });
    retranslate();
}

void TrendWindow::retranslate() {
    setWindowTitle(uiText("IDS_Trend_Title"));
    sensorsLabel_->setText(uiText("IDS_Trend_Sensors"));
    quantityLabel_->setText(uiText("IDS_Trend_Quantity"));
    centralLabel_->setText(uiText("IDS_Trend_Central"));
    centralEdit_->setPlaceholderText(uiText("IDS_Trend_CentralHint"));
    gatewayLabel_->setText(uiText("IDS_Trend_Gateway"));
    gatewayEdit_->setPlaceholderText(uiText("IDS_Trend_GatewayHint"));
    for (int i = 0; i < kQuantityCount; ++i)
        quantityBox_->setItemText(i, uiText(quantityKey(i).toStdString()));
    showButton_->setText(uiText("IDS_Trend_Show"));
    wholeButton_->setText(uiText("IDS_Trend_Whole"));
    pngButton_->setText(uiText("IDS_Trend_ExportPng"));
    svgButton_->setText(uiText("IDS_Trend_ExportSvg"));
    csvButton_->setText(uiText("IDS_Trend_ExportCsv"));
    help_->setText(uiText("IDS_Trend_Help"));
    setStatus(statusKey_, statusArg_);
    // The labels drawn in the plot (legend, thresholds, title) come from the table too.
    TrendScene scene = plot_->scene();
    scene.thresholds = thresholdsFor(sensors_);
    labelTrendScene(scene, quantity_, activeLanguage());
    plot_->setScene(std::move(scene));
}

void TrendWindow::setStatus(const QString& key, const QString& arg) {
    statusKey_ = key;
    statusArg_ = arg;
    if (key.isEmpty()) {
        status_->clear();
        return;
    }
    const QString text = uiText(key.toStdString());
    status_->setText(text.contains(QStringLiteral("%1")) ? text.arg(arg) : text);
}

QString TrendWindow::status() const {
    return status_->text();
}

QString TrendWindow::readout() const {
    return readout_->text();
}

bool TrendWindow::reading() const {
    return query_->busy() || coalesce_->isActive();
}

std::vector<TrendThreshold> TrendWindow::thresholdsFor(const std::vector<int>& sensors) const {
    return trendThresholds(quantity_, sensors, thresholds_);
}

void TrendWindow::showSensors(const QString& ids, TrendQuantity quantity) {
    const std::string text = ids.toStdString();
    const sensor::IdList list = sensor::parseSensorIdList(text);
    sensorsEdit_->setText(ids);
    quantityBox_->setCurrentIndex(static_cast<int>(quantity));
    if (!list.ok()) {
        setStatus(QStringLiteral("IDS_Trend_BadSensors"), ids);
        return;
    }
    if (list.ids.size() > std::size_t(kMaxTrendSensors)) {
        setStatus(QStringLiteral("IDS_Trend_TooManySensors"));
        return;
    }
    // A connection string is checked before anything is sent (a password in it is refused: libpq finds
    // it in ~/.pgpass or a service file, as for talvex-cli forward).
    const std::string url = centralEdit_->text().trimmed().toStdString();
    if (const std::string why = url.empty() ? std::string() : fleet::checkConnectionString(url);
        !why.empty()) {
        setStatus(QStringLiteral("IDS_Trend_BadCentral"), QString::fromStdString(why));
        return;
    }
    centralUrl_ = url;
    gateway_ = gatewayEdit_->text().trimmed().toStdString();
    if (gateway_.empty()) {  // the name talvex-cli forward gives this computer's rows
        char host[HOST_NAME_MAX + 1] = {};
        if (::gethostname(host, sizeof host - 1) == 0) gateway_ = host;
    }
    sensors_ = list.ids;
    quantity_ = quantity;
    hasResult_ = false;
    TrendScene scene;
    labelTrendScene(scene, quantity_, activeLanguage());
    plot_->setScene(std::move(scene));
    showWholePeriod();
}

void TrendWindow::showWholePeriod() {
    if (sensors_.empty()) return;
    coalesce_->stop();
    TrendQueryInput in;
    in.databasePath = databasePath_;
    in.centralUrl = centralUrl_;
    in.gateway = gateway_;
    in.sensors = sensors_;
    in.quantity = quantity_;
    in.columns = plot_->plotColumns();
    query_->request(std::move(in));
    setStatus(QStringLiteral("IDS_Trend_Reading"));
}

void TrendWindow::readShownPeriod() {
    if (sensors_.empty() || !plot_->viewport().hasWhole()) return;
    TrendQueryInput in;
    in.databasePath = databasePath_;
    in.centralUrl = centralUrl_;
    in.gateway = gateway_;
    in.sensors = sensors_;
    in.quantity = quantity_;
    in.from = std::floor(plot_->viewport().from());
    in.to = std::ceil(plot_->viewport().to());
    in.columns = plot_->plotColumns();
    query_->request(std::move(in));
    setStatus(QStringLiteral("IDS_Trend_Reading"));
}

void TrendWindow::takeResult(const TrendQueryOutput& out) {
    if (!out.ok) {
        setStatus(QStringLiteral("IDS_Trend_ReadFailed"), QString::fromStdString(out.error));
        return;
    }
    if (out.whole) {
        if (out.results.empty()) {
            plot_->viewport() = TrendViewport{};
            setStatus(QStringLiteral("IDS_Trend_NoRows"));
            plot_->update();
            emit shown();
            return;
        }
        plot_->viewport().setWhole(out.from, out.to);
    }
    TrendScene scene;
    scene.thresholds = thresholdsFor(sensors_);
    rows_ = 0;
    for (std::size_t i = 0; i < out.results.size() && i < sensors_.size(); ++i) {
        TrendSeries s;
        s.sensor = sensors_[i];
        s.colour = trendSeriesColour(int(i));
        s.columns = out.results[i].columns;
        rows_ += out.results[i].rows;
        scene.series.push_back(std::move(s));
    }
    hasResult_ = true;
    labelTrendScene(scene, quantity_, activeLanguage());
    plot_->setScene(std::move(scene));
    setStatus(QStringLiteral("IDS_Trend_Rows"), QString::number(rows_));
    emit shown();
}

void TrendWindow::showCursor(double time) {
    if (std::isnan(time) || !hasResult_) {
        readout_->clear();
        return;
    }
    QStringList parts;
    parts << QString::fromStdString(acquisition::formatCivilSeconds(std::uint32_t(std::max(0.0, time))));
    for (const TrendSeries& s : plot_->scene().series) {
        // The column under the cursor; its range when it holds several rows.
        QString value = uiText("IDS_Trend_NoValue");
        for (const auto& c : s.columns) {
            if (time < c.start || time >= c.end) continue;
            if (c.count == 1 || c.min == c.max)
                value = QString::number(c.last, 'g', 6);
            else if (c.count > 1)
                value = QStringLiteral("%1 .. %2").arg(c.min, 0, 'g', 6).arg(c.max, 0, 'g', 6);
            break;
        }
        parts << s.label + QStringLiteral(": ") + value;
    }
    readout_->setText(parts.join(QStringLiteral("    ")));
}

TrendScene TrendWindow::fileScene() const {
    TrendScene scene = plot_->scene();
    scene.from = plot_->viewport().from();
    scene.to = plot_->viewport().to();
    labelTrendScene(scene, quantity_, Language::English);
    return scene;
}

bool TrendWindow::exportPng(const QString& path, QString* error) const {
    QImage image(plot_->size(), QImage::Format_RGB32);
    {
        QPainter p(&image);
        paintTrend(p, QRectF(image.rect()), fileScene());
    }
    if (image.save(path, "PNG")) return true;
    if (error) *error = path;
    return false;
}

bool TrendWindow::exportSvg(const QString& path, QString* error) const {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(plot_->size());
    svg.setViewBox(QRect(QPoint(0, 0), plot_->size()));
    svg.setTitle(fileScene().title);
    {
        QPainter p;
        if (!p.begin(&svg)) {
            if (error) *error = path;
            return false;
        }
        paintTrend(p, QRectF(QPointF(0, 0), QSizeF(plot_->size())), fileScene());
    }
    if (QFile(path).size() > 0) return true;
    if (error) *error = path;
    return false;
}

bool TrendWindow::exportCsv(const QString& path, QString* error) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error) *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    std::string text = acquisition::kTrendCsvHeader;
    for (const TrendSeries& s : plot_->scene().series)
        for (const auto& c : s.columns) text += acquisition::trendCsvRow(s.sensor, c);
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush()) {
        if (error) *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

void TrendWindow::exportWithDialog(const QString& suffix) {
    const QString path = QFileDialog::getSaveFileName(
        this, uiText("IDS_Trend_Title"), QStringLiteral("trend.") + suffix, QStringLiteral("*.") + suffix);
    if (path.isEmpty()) return;
    QString error;
    const bool ok = suffix == QLatin1String("png")   ? exportPng(path, &error)
                    : suffix == QLatin1String("svg") ? exportSvg(path, &error)
                                                     : exportCsv(path, &error);
    setStatus(ok ? QStringLiteral("IDS_Trend_Exported") : QStringLiteral("IDS_Trend_ExportFailed"),
              ok ? path : error);
}

}  // namespace talvex::ui
