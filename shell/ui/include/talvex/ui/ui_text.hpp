// Texts for widgets: every text a widget shows comes out of the active language table, through here.
#pragma once

#include <QString>
#include <string_view>

namespace talvex::ui {

// GetText of the active table.
QString uiText(std::string_view key);

// Qt's own texts (the OK and Cancel of its dialogs, the context menus of its fields) follow the active
// language: in Chinese Qt's qtbase_zh_CN translation from the Qt packages (qt6-translations-l10n) is
// installed, in English none. Without the package Qt's texts stay English. True when Qt's texts are in
// the active language.
bool followQtTranslation();

// Registers the icons compiled into this library (a static library's resources are not picked up
// on their own). Idempotent.
void ensureResources();

}  // namespace talvex::ui
