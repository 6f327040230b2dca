// Message boxes. The program asks; the installed front-end (windows, or a test's script) answers.
#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "platform/export.h"

namespace platform::ui {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Icon { None, Stop, Question, Exclamation, Information };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageBoxRequest {
    bool owned_by_main_window = false;  // else a box without owner
    std::string caption;                // system text
    std::string text;                   // system text
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
};

using MessageBoxHandler = std::function<Answer(const MessageBoxRequest&)>;

// Installs a handler that answers every box instead of the front-end (a test's script);
// returns the one it replaces. With neither a handler nor a front-end a box is written to
// standard error and answered with its most cautious button (No, Cancel, OK).
PLATFORM_API MessageBoxHandler set_message_box_handler(MessageBoxHandler handler);

PLATFORM_API Answer message_box(const MessageBoxRequest& request);

// A worker thread's boxes belong to the run it works for. While a BoxOwner lives on a thread,
// a box that thread asks for once `stop` is requested is not shown, and one still open when it is
// requested is closed: both answer their most cautious button at once, so whoever stops the run
// never waits for a box nobody will answer.
class PLATFORM_API BoxOwner {
public:
    explicit BoxOwner(std::stop_token stop);
    ~BoxOwner();
    BoxOwner(const BoxOwner&) = delete;
    BoxOwner& operator=(const BoxOwner&) = delete;

private:
    std::stop_token previous_;
};
PLATFORM_API std::stop_token box_owner_stop();  // the calling thread's, empty without a BoxOwner

// The answer nobody's click gives: the most cautious button of the box (No, Cancel, Abort, OK).
PLATFORM_API Answer cautious_answer(Buttons buttons);

// A box raised by the dialog framework itself: owned by the main window, captioned with the
// application's name.
PLATFORM_API Answer framework_message_box(const std::string& text, Buttons buttons, Icon icon);

PLATFORM_API void set_application_name(std::string name);
PLATFORM_API std::string application_name();

}  // namespace platform::ui
