// The windows of every process of the machine, so that one process can find and drive the
// windows of another (the single-instance check, `kelvo-sim ui`, end-to-end tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform::ui {

class Dialog;

struct WindowInfo {
    std::string id;  // "<pid>-<serial>", unique on the machine
    std::uint32_t pid = 0;
    std::uint64_t serial = 0;  // the dialog's serial in its process
    int template_id = 0;
    std::string title;  // system text
    bool minimized = false;
};

// A shown dialog is published; a hidden or destroyed one is withdrawn. The dialog model calls
// these itself when it is shown, hidden, retitled, minimised or restored.
PLATFORM_API void publish_window(const Dialog& dialog);
PLATFORM_API void withdraw_window(const Dialog& dialog);

// Shown windows of live processes of the machine, oldest first (the order of a top-level
// window walk).
PLATFORM_API std::vector<WindowInfo> list_windows();

// The dialogs of this process that are shown, for this process's ui server.
PLATFORM_API Dialog* find_local_dialog(std::uint64_t serial);

// Asks the process owning `window` to restore it, bring it to the foreground and give it
// `title`. False when that process does not answer.
PLATFORM_API bool restore_and_retitle(const WindowInfo& window, const std::string& title);

// Serves requests of other processes for this process's windows (`kelvo-sim ui`), on a thread
// of its own, until stop_ui_server() or the end of the process.
PLATFORM_API bool start_ui_server();
PLATFORM_API void stop_ui_server();

}  // namespace platform::ui
