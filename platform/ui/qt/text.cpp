/*
 * Both directions go through UTF-8, since the code page functions know only that form; static_text
 * and box_text add their clean-up around to_qt.
 */
#include "ui/qt/text.h"

#include "platform/codepage.h"

namespace platform::ui::qt {

QString to_qt(std::string_view system_text) {
    return QString::fromStdString(cp1252_to_utf8(system_text));
}

std::string from_qt(const QString& text) {
    if (auto encoded = utf8_to_cp1252(text.toStdString())) return *encoded;
    std::string out;
    // One unencodable character fails the conversion of the whole text, so it is redone by code
    // point; "a", an emoji and "b" give "a?b".
    for (uint code : text.toUcs4()) {
        char32_t c = code;
        auto one = utf8_to_cp1252(QString::fromUcs4(&c, 1).toStdString());
        out += one && one->size() == 1 ? *one : std::string("?");
    }
    return out;
}

QString static_text(std::string_view system_text) {
    std::string out;
    out.reserve(system_text.size());
    // Read left to right, so "&&&x" becomes "&x".
    for (std::size_t i = 0; i < system_text.size(); ++i) {
        if (system_text[i] != '&') {
            out += system_text[i];
        } else if (i + 1 < system_text.size() && system_text[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return to_qt(out);
}

QString box_text(std::string_view system_text) {
    QString text = to_qt(system_text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

}  // namespace platform::ui::qt
