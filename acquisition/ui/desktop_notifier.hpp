// A desktop notification through the freedesktop notification service on the session bus. Where
// there is no session bus or no service (a console login, the offscreen tests) nothing is shown and
// nothing is said: the alarm list and the tree already show the alarm.
#pragma once

#include <QString>

namespace talvex::ui {

// Sends the notification without waiting for the answer; false when there is no session bus.
bool notifyDesktop(const QString& title, const QString& body);

}  // namespace talvex::ui
