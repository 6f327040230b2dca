/*
 * Holds two process-wide callbacks, both optional: with none set, thread starts do not fail and
 * posts return false. Callers load the pointer once, so a concurrent reset cannot null it between
 * test and call.
 */
#include "posix/hooks.h"

#include <atomic>
#include <utility>

namespace platform::posix {
namespace {

std::atomic<ThreadStartFault> g_thread_start_fault{nullptr};
std::atomic<GuiPost> g_gui_post{nullptr};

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

}  // namespace platform::posix
