#include "talvex/ui/ui_text.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtGlobal>

#include "talvex/language.hpp"

// Q_INIT_RESOURCE must be used outside any namespace.
static void initTalvexResources() {
    Q_INIT_RESOURCE(talvex);
}

namespace talvex::ui {

void ensureResources() {
    static const bool done = (initTalvexResources(), true);
    (void)done;
}

bool followQtTranslation() {
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (activeLanguage() != Language::Chinese) return true;
    auto* qt = new QTranslator;
    if (!qt->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    installed = qt;
    return true;
}

QString uiText(std::string_view key) {
    return QString::fromStdString(GetText(key));
}

}  // namespace talvex::ui
