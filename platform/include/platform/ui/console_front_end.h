// The front-end of a console program: the headless one of the tests, with no script to answer
// message boxes. Each box becomes one line on standard error and gets the answer a run that
// nobody watches implies, the box's most cautious button (OK, No, Cancel, Abort). The lines
// of one list box can be followed as they are added.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/ui/headless.h"

namespace platform::ui {

class PLATFORM_API ConsoleFrontEnd : public HeadlessFrontEnd {
public:
    explicit ConsoleFrontEnd(std::string program_name);

    // Every line added to list box `control` of the dialogs of `template_id` goes to `sink`
    // (system text), in the box's order, on the thread that added it; one call at a time.
    void follow_list(int template_id, int control, std::function<void(std::string_view)> sink);

    Answer message_box(const MessageBoxRequest& request) override;

protected:
    void dialog_changed(Dialog& dialog) override;

private:
    const std::string program_name_;
    std::mutex follow_mutex_;
    int follow_template_ = 0, follow_control_ = 0;
    std::function<void(std::string_view)> sink_;
    std::uint64_t followed_serial_ = 0;
    std::size_t lines_passed_ = 0;
};

// A box as one line of system text: "CAPTION: TEXT [BUTTONS] -> ANSWER", the text's lines
// joined by " / ".
PLATFORM_API std::string box_line(const MessageBoxRequest& request, Answer answer);

}  // namespace platform::ui
