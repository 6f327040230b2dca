// The border between the system's Windows-1252 text and Qt's Unicode strings; texts cross it
// here only.
#pragma once

#include <QList>
#include <QString>
#include <string>
#include <string_view>

namespace platform::ui::qt {

QString to_qt(std::string_view system_text);

// Characters the code page cannot hold become '?', as the system's conversion does.
std::string from_qt(const QString& text);

// A static control's text: "&&" shows one '&', a single '&' marks a mnemonic and is dropped.
QString static_text(std::string_view system_text);

// A message box's text: "\r\n" line breaks become "\n".
QString box_text(std::string_view system_text);

}  // namespace platform::ui::qt
