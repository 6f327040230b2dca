// Replaced by the machine-wide registry; until then windows are known to their process only.
#include "platform/ui/window_registry.h"

namespace platform::ui {

void publish_window(const Dialog&) {}
void withdraw_window(const Dialog&) {}
std::vector<WindowInfo> list_windows() { return {}; }
Dialog* find_local_dialog(std::uint64_t) { return nullptr; }
bool restore_and_retitle(const WindowInfo&, const std::string&) { return false; }
bool start_ui_server() { return false; }
void stop_ui_server() {}

}  // namespace platform::ui
