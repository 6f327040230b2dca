// A read-only window showing a plain UTF-8 text file: the help where the host has no viewer of
// its own. It lives beside the dialogs, owned by the front-end, and goes when it is closed.
#pragma once

#include <QPlainTextEdit>
#include <filesystem>
#include <optional>

namespace platform::ui::qt {

// The file's text, or nullopt when it cannot be read (missing, a folder, unreadable).
std::optional<QString> read_text_file(const std::filesystem::path& file);

class TextWindow : public QPlainTextEdit {
public:
    TextWindow();
    // Shows `text` from its top under `title`, raised and active.
    void show_text(const QString& title, const QString& text);
};

}  // namespace platform::ui::qt
