#include "desktop_notifier.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace talvex::ui {

bool notifyDesktop(const QString& title, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(2));  // critical: stays until seen
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("talvex"));
    call << QStringLiteral("Talvex") << 0u << QStringLiteral("talvex") << title << body << QStringList()
         << hints << -1;
    // Not waited for: a missing service answers with an error nobody needs to see, and a slow one
    // must not hold up the window.
    call.setAutoStartService(false);
    return bus.send(call);
}

}  // namespace talvex::ui
