#include "ui/qt/text_window.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

namespace platform::ui::qt {

namespace {

// Room for the help's widest lines (96 columns) and a page of them, within the screen.
QSize preferred_size(const QPlainTextEdit& view) {
    QFontMetrics metrics(view.font());
    QSize wanted(metrics.horizontalAdvance(QString(100, QChar('0'))) +
                     view.verticalScrollBar()->sizeHint().width() + 24,
                 metrics.lineSpacing() * 40 + 16);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
    return wanted;
}

}  // namespace

std::optional<QString> read_text_file(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(in.readAll());
}

TextWindow::TextWindow() {
    setAttribute(Qt::WA_DeleteOnClose);
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);  // the help lays out its tables in columns
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    resize(preferred_size(*this));
}

void TextWindow::show_text(const QString& title, const QString& text) {
    setWindowTitle(title);
    setPlainText(text);
    moveCursor(QTextCursor::Start);
    show();
    raise();
    activateWindow();
}

}  // namespace platform::ui::qt
