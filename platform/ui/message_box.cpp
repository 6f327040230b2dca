#include "platform/ui/message_box.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/codepage.h"
#include "platform/ui/front_end.h"
#include "posix/hooks.h"

namespace platform::ui {
namespace {

std::mutex g_mutex;
MessageBoxHandler g_handler;
std::atomic<FrontEnd*> g_front_end{nullptr};
std::mutex g_front_end_mutex;  // over a post from another thread and the front-end's going
std::string g_application_name = "kelvo";
// A default token never reports a stop, so threads without a BoxOwner are unaffected.
thread_local std::stop_token t_box_owner_stop;

}  // namespace

Answer cautious_answer(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::AbortRetryIgnore:
            return Answer::Abort;
        default:
            return Answer::Cancel;
    }
}

namespace {

// The help without a viewer of the host's: the front-end's own text window, titled after the
// program ("kelvo Help - kelvo.HLP").
bool show_text_in_front_end(const std::filesystem::path& file) {
    FrontEnd* fe = front_end();
    auto name = utf8_to_cp1252(file.filename().string());
    return fe && fe->show_text_file(application_name() + " Help - " + name.value_or("help"), file);
}

}  // namespace

void set_front_end(FrontEnd* front_end) {
    std::lock_guard lock(g_front_end_mutex);
    g_front_end = front_end;
    posix::set_gui_post(&post_to_front_end);  // the platform's own posts reach the front-end in use
    posix::set_text_window(&show_text_in_front_end);
}

// Holds the lock across the post, so set_front_end cannot swap the pointer midway. On false the
// task was not queued.
bool post_to_front_end(std::function<void()> task) {
    std::lock_guard lock(g_front_end_mutex);
    FrontEnd* fe = g_front_end;
    if (!fe) return false;
    fe->post(std::move(task));
    return true;
}
FrontEnd* front_end() {
    return g_front_end;
}

// Returns the handler replaced, so a caller can put it back later.
MessageBoxHandler set_message_box_handler(MessageBoxHandler handler) {
    std::lock_guard lock(g_mutex);
    std::swap(g_handler, handler);
    return handler;
}

// Owners nest: each saves the thread's token and its destructor restores it, so destroy them on
// the same thread, in reverse order.
BoxOwner::BoxOwner(std::stop_token stop)
    : previous_(std::exchange(t_box_owner_stop, std::move(stop))) {}
BoxOwner::~BoxOwner() {
    t_box_owner_stop = std::move(previous_);
}
std::stop_token box_owner_stop() {
    return t_box_owner_stop;
}

Answer message_box(const MessageBoxRequest& request) {
    // Tested on entry only; a stop requested while the box is open is not noticed here.
    if (t_box_owner_stop.stop_requested()) return cautious_answer(request.buttons);
    MessageBoxHandler handler;
    {
        std::lock_guard lock(g_mutex);
        // Copied so the handler runs without g_mutex and may itself call application_name or
        // set_message_box_handler.
        handler = g_handler;
    }
    if (handler) return handler(request);
    if (FrontEnd* fe = front_end()) return fe->message_box(request);
    std::fprintf(stderr, "[%s] %s\n", cp1252_to_utf8(request.caption).c_str(),
                 cp1252_to_utf8(request.text).c_str());
    return cautious_answer(request.buttons);
}

Answer framework_message_box(const std::string& text, Buttons buttons, Icon icon) {
    return message_box({true, application_name(), text, buttons, icon});
}

void set_application_name(std::string name) {
    std::lock_guard lock(g_mutex);
    g_application_name = std::move(name);
}

std::string application_name() {
    std::lock_guard lock(g_mutex);
    return g_application_name;
}

}  // namespace platform::ui
