#include "posix/hooks.h"

#include <atomic>
#include <utility>

namespace platform::posix {
namespace {

std::atomic<ThreadStartFault> g_thread_start_fault{nullptr};
std::atomic<GuiPost> g_gui_post{nullptr};
std::atomic<TextWindow> g_text_window{nullptr};

}  // namespace

void set_thread_start_fault(ThreadStartFault fault) {
    g_thread_start_fault = fault;
}

bool thread_start_fails() {
    ThreadStartFault fault = g_thread_start_fault;
    return fault && fault();
}

void set_gui_post(GuiPost post) {
    g_gui_post = post;
}

bool post_to_gui(std::function<void()> task) {
    GuiPost post = g_gui_post;
    return post && post(std::move(task));
}

void set_text_window(TextWindow show) {
    g_text_window = show;
}

bool show_text_window(const std::filesystem::path& file) {
    TextWindow show = g_text_window;
    return show && show(file);
}

}  // namespace platform::posix
