// The comparison of a snapshot file with the sensor as it is now: the fields that differ (both
// values), and the blocks that can be written back, to tick. The page runs the write-back.
#pragma once

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

#include "talvex/snapshot/snapshot.hpp"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace talvex::ui {

class SnapshotCompareDialog : public QDialog {
    Q_OBJECT
  public:
    SnapshotCompareDialog(snapshot::Snapshot file, const snapshot::Snapshot& live, const QString& path,
                          QWidget* parent = nullptr);

    const snapshot::Snapshot& file() const { return file_; }
    int sensorId() const { return sensorId_; }
    // The ticked blocks, in file order.
    std::vector<const snapshot::Block*> chosenBlocks() const;

  signals:
    void writeBackRequested();

  private:
    void updateButton();

    snapshot::Snapshot file_;
    int sensorId_ = 0;
    QTableWidget* table_ = nullptr;
    std::vector<std::pair<QCheckBox*, const snapshot::Block*>> blocks_;
    QPushButton* writeBack_ = nullptr;
};

}  // namespace talvex::ui
