#include "snapshot_compare_dialog.hpp"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "talvex/language.hpp"
#include "talvex/ui/ui_text.hpp"

namespace talvex::ui {
namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A value as the user reads it: texts without their quotes, a missing number as "-".
QString shown(const records::JsonValue& v) {
    if (v.isNull()) return QStringLiteral("-");
    return QString::fromStdString(v.isString() ? v.text() : v.dump());
}

}  // namespace

SnapshotCompareDialog::SnapshotCompareDialog(snapshot::Snapshot file, const snapshot::Snapshot& live,
                                             const QString& path, QWidget* parent)
    : QDialog(parent), file_(std::move(file)), sensorId_(live.identity.id) {
    setObjectName(QStringLiteral("snapshotCompareDialog"));
    setWindowTitle(uiText("IDS_Snapshot_CompareTitle").arg(sensorId_));
    const std::vector<snapshot::Difference> differences = snapshot::compare(file_, live);
    auto* layout = new QVBoxLayout(this);
    auto* summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("summaryLabel"));
    summary->setWordWrap(true);
    summary->setText(differences.empty()
                         ? uiText("IDS_Snapshot_Equal").arg(sensorId_).arg(path, qs(file_.taken))
                         : uiText("IDS_Snapshot_Differs")
                               .arg(differences.size())
                               .arg(sensorId_)
                               .arg(path, qs(file_.taken)));
    layout->addWidget(summary);

    table_ = new QTableWidget(static_cast<int>(differences.size()), 3, this);
    table_->setObjectName(QStringLiteral("differenceTable"));
    table_->setHorizontalHeaderLabels({uiText("IDS_Snapshot_ColumnField"),
                                       uiText("IDS_Snapshot_ColumnSnapshot"),
                                       uiText("IDS_Snapshot_ColumnSensor")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int row = 0; row < static_cast<int>(differences.size()); ++row) {
        const snapshot::Difference& d = differences[static_cast<std::size_t>(row)];
        table_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(d.field)));
        table_->setItem(row, 1, new QTableWidgetItem(shown(d.a)));
        table_->setItem(row, 2, new QTableWidgetItem(shown(d.b)));
    }
    table_->resizeColumnsToContents();
    for (int c = 0; c < 2; ++c) table_->setColumnWidth(c, table_->columnWidth(c) + 16);  // room for the frame
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);

    // The blocks that differ and can be written back; none for a snapshot of another model.
    std::vector<const snapshot::Block*> all;
    snapshot::chooseBlocks("", all);
    const std::string refusal = snapshot::checkTarget(file_, live.identity);
    if (!refusal.empty()) {
        auto* refused = new QLabel(QString::fromStdString(refusal), this);
        refused->setObjectName(QStringLiteral("refusalLabel"));
        refused->setWordWrap(true);
        layout->addWidget(refused);
    } else {
        const auto changed = snapshot::changedBlocks(file_, live, all);
        if (!changed.empty()) layout->addWidget(new QLabel(uiText("IDS_Snapshot_ChooseBlocks"), this));
        for (const snapshot::Block* b : changed) {
            auto* check = new QCheckBox(qs(b->name), this);
            check->setObjectName(QStringLiteral("block.") + qs(b->name));
            const snapshot::PlannedBlock plan = snapshot::planBlock(file_, *b);
            check->setEnabled(plan.ok());
            if (!plan.ok()) check->setToolTip(QString::fromStdString(plan.error));
            connect(check, &QCheckBox::toggled, this, &SnapshotCompareDialog::updateButton);
            layout->addWidget(check);
            blocks_.emplace_back(check, b);
        }
    }
    auto* buttons = new QDialogButtonBox(this);
    writeBack_ = buttons->addButton(uiText("IDS_Snapshot_WriteBack"), QDialogButtonBox::ActionRole);
    writeBack_->setObjectName(QStringLiteral("writeBackButton"));
    writeBack_->setAutoDefault(false);
    auto* close = buttons->addButton(QDialogButtonBox::Close);
    close->setText(uiText("IDS_Snapshot_Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(writeBack_, &QPushButton::clicked, this, [this] {
        if (!chosenBlocks().empty()) emit writeBackRequested();
    });
    layout->addWidget(buttons);
    updateButton();
    resize(640, 420);
}

std::vector<const snapshot::Block*> SnapshotCompareDialog::chosenBlocks() const {
    std::vector<const snapshot::Block*> out;
    for (const auto& [check, block] : blocks_)
        if (check->isChecked() && check->isEnabled()) out.push_back(block);
    return out;
}

void SnapshotCompareDialog::updateButton() {
    writeBack_->setEnabled(!chosenBlocks().empty());
}

}  // namespace talvex::ui
