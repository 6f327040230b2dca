// What the front-end's tests share: one application with one front-end for the process, a
// test dialog with a few controls of every kind, and waiting on the event loop.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/qt_front_end.h"

namespace kelvo_qt_test {

using namespace platform::ui;

// Control ids of the test dialog.
enum : int {
    kReading = 100,
    kReadout = 101,
    kGo = 102,
    kLog = 103,
    kFast = 104,
    kSlow = 105,
    kOff = 106,
    kValue = 107,
    kLines = 108,
    kLevel = 109,
    kName = 110,
    kProgress = 111,
    kNote = 112,
};
inline constexpr int kTemplateId = 900;
inline constexpr int kMenuId = 901;
inline constexpr int kIconId = 902;
inline constexpr int kMenuOpen = 40001;
inline constexpr int kMenuClear = 40002;
inline constexpr int kMenuAbout = 40003;

// One front-end for the whole process: Qt allows one application object.
QtFrontEnd& front_end();

// Processes events until `done()` holds; false when `timeout_ms` passed first.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000);

// The test dialog: a reading with its readout, buttons, a check box, two radio groups, an
// edit, a list box, two combo boxes, a progress bar and an icon inside a group box.
const DialogTemplate& test_template(bool with_menu = false);

// A dialog that records every message it handles; nothing is routed but what a test adds,
// and unrouted messages get the framework's defaults.
class RecordingDialog : public Dialog {
public:
    explicit RecordingDialog(const DialogTemplate& templ = test_template(),
                             Dialog* parent = nullptr);

    // Records every message of `kind` before the framework's defaults handle it.
    void record(MessageKind kind);
    std::vector<Message> seen(MessageKind kind) const;
    bool saw(MessageKind kind, int id) const;

private:
    mutable std::mutex mutex_;
    std::vector<Message> seen_;
};

// Shows a dialog modeless for one test and destroys its window afterwards.
class ShownDialog {
public:
    explicit ShownDialog(RecordingDialog& dialog);
    ~ShownDialog();
    QWidget* window() const;
    template <class W>
    W* control(int id) const {
        return qobject_cast<W*>(front_end().control_widget(dialog_, id));
    }

private:
    RecordingDialog& dialog_;
};

}  // namespace kelvo_qt_test
