/*
 * Serves dialogs on a plain console: new lines of one followed list go to a sink, and message
 * boxes become a single line on stderr. follow_list chooses the dialog template and control, and
 * dialog_changed passes on whatever that list gained since the last call. A message box waits for
 * nobody: it's answered at once with the cautious answer, which the line also shows.
 */
#include "platform/ui/console_front_end.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/ui/open_boxes.h"

namespace platform::ui {

ConsoleFrontEnd::ConsoleFrontEnd(std::string program_name)
    : program_name_(std::move(program_name)) {}

void ConsoleFrontEnd::follow_list(int template_id, int control,
                                  std::function<void(std::string_view)> sink) {
    std::lock_guard lock(follow_mutex_);
    follow_template_ = template_id;
    follow_control_ = control;
    sink_ = std::move(sink);
}

void ConsoleFrontEnd::dialog_changed(Dialog& dialog) {
    // Held while the sink runs, so changes reported from several threads can't pass a line twice
    // or out of order.
    std::lock_guard lock(follow_mutex_);
    if (!sink_ || dialog.template_id() != follow_template_) return;
    ListBoxModel* list = dialog.list(follow_control_);
    if (!list) return;
    // After 5 lines passed, a list that now holds 2 must have been emptied, so it's read from its
    // start again.
    if (dialog.serial() != followed_serial_ || list->count() < lines_passed_) {
        followed_serial_ = dialog.serial();  // another window, or the box was emptied
        lines_passed_ = 0;
    }
    for (const auto& line : list->lines_from(lines_passed_)) {
        sink_(line);
        ++lines_passed_;
    }
}

Answer ConsoleFrontEnd::message_box(const MessageBoxRequest& request) {
    Answer answer = cautious_answer(request.buttons);
    std::string line =
        program_name_ + ": " + console::terminal_text(box_line(request, answer)) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return answer;
}

std::string box_line(const MessageBoxRequest& request, Answer answer) {
    std::string text;
    std::size_t at = 0;
    // Line breaks are joined with slashes and empty lines drop out: "a\r\n\r\nb" becomes "a / b".
    while (at <= request.text.size()) {
        std::size_t end = request.text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = request.text.size();
        if (end > at) text += (text.empty() ? "" : " / ") + request.text.substr(at, end - at);
        at = end + 1;
    }
    std::string buttons;
    for (Answer a : answers_of(request.buttons))
        buttons += std::string(buttons.empty() ? "[" : " [") + answer_name(a) + "]";
    return request.caption + ": " + text + " " + buttons + " -> " + answer_name(answer);
}

}  // namespace platform::ui
