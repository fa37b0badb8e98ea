// The forwarder's line under the log box: shown only when a forwarder ships this data directory's
// records, read every few seconds from the file it keeps its state in.
#include <QLabel>
#include <QTimer>

#include "talvex/ui/main_window.hpp"
#include "talvex/ui/ui_text.hpp"

namespace talvex::ui {

void CMorvaneDlg::watchForwarder() {
    forwarder_ = new QLabel(this);
    forwarder_->setObjectName(QStringLiteral("forwarderState"));
    forwarder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    forwarder_->hide();
    if (!options_.forwarderState) return;
    forwarderTimer_ = new QTimer(this);
    forwarderTimer_->setInterval(5000);
    connect(forwarderTimer_, &QTimer::timeout, this, &CMorvaneDlg::showForwarderState);
    forwarderTimer_->start();
}

void CMorvaneDlg::showForwarderState() {
    if (!forwarder_ || !options_.forwarderState) return;
    const ForwarderState s = options_.forwarderState();
    forwarder_->setVisible(s.present);
    if (!s.present) return;
    const QString shipped =
        s.lastShipped.empty() ? QStringLiteral("-") : QString::fromStdString(s.lastShipped);
    QString text = uiText("IDS_Window_Forwarder").arg(shipped).arg(s.backlog);
    if (!s.lastError.empty())
        text += uiText("IDS_Window_ForwarderError").arg(QString::fromStdString(s.lastError));
    forwarder_->setText(text);
    forwarder_->setStyleSheet(s.lastError.empty() ? QString() : QStringLiteral("color: #b00000"));
}

}  // namespace talvex::ui
