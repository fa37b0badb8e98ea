#include "talvex/records/certificate_pdf.hpp"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>
#include <memory>
#include <optional>

namespace talvex::records {

bool certificatePdf(const std::string& html, std::string& pdf, std::string& error) {
    // Text layout needs a GUI application; a command on a server draws on the offscreen platform.
    // It lives only while printing: one left for the exit handlers would end after Qt's own statics.
    std::unique_ptr<QGuiApplication> app;
    int argc = 1;
    char name[] = "talvex";
    char* argv[] = {name, nullptr};
    struct QuietQt {
        // Qt's start-up notes on a server ("XDG_RUNTIME_DIR not set") are not the command's to print;
        // its critical messages still are.
        QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
                if (type == QtCriticalMsg || type == QtFatalMsg)
                    std::fprintf(stderr, "%s\n", qPrintable(message));
            });
        ~QuietQt() { qInstallMessageHandler(previous); }
    };
    std::optional<QuietQt> quiet;
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        quiet.emplace();
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setTitle(QStringLiteral("Calibration certificate"));
        writer.setCreator(QStringLiteral("Talvex"));
        QTextDocument document;
        document.setHtml(QString::fromStdString(html));
        document.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
        document.print(&writer);
    }
    if (buffer.data().isEmpty()) {
        error = "the PDF could not be made";
        return false;
    }
    pdf.assign(buffer.data().constData(), static_cast<std::size_t>(buffer.data().size()));
    return true;
}

}  // namespace talvex::records
