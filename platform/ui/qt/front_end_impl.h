// What the Qt front-end keeps: the application, the windows it shows and its modal loops.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/qt_front_end.h"
#include "ui/qt/dialog_window.h"
#include "ui/qt/text_window.h"

namespace platform::ui {

struct QtFrontEnd::Impl {
    std::unique_ptr<QApplication> owned_app;  // none when the application existed already
    std::unique_ptr<QObject> relay;           // posted tasks run in its thread, the GUI's

    struct Shown {
        Dialog* dialog;
        QPointer<qt::DialogWindow> window;
        bool modal;
    };
    std::vector<Shown> windows;            // oldest first; the first is the main window
    std::vector<QEventLoop*> loops;        // the nested modal loops, innermost last
    QPointer<qt::TextWindow> text_window;  // the help's, while open

    mutable std::mutex quit_mutex;
    std::atomic<bool> quit{false};
    int quit_code = 0;

    qt::DialogWindow* window_of(const Dialog& dialog) const;
    QWidget* main_window() const;
    QWidget* owner_for(const Dialog& dialog, bool modal) const;
    void forget(const Dialog& dialog);
};

}  // namespace platform::ui
