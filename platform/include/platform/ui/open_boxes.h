// Message boxes open in this process, so that another process can read and answer them
// (`kelvo-sim ui box`). The front-end registers each box while it is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/export.h"
#include "platform/ui/message_box.h"

namespace platform::ui {

struct OpenBox {
    std::uint64_t id = 0;
    MessageBoxRequest request;
};

// `answer` is called on any thread; it must close the box with that answer without waiting.
PLATFORM_API std::uint64_t register_open_box(const MessageBoxRequest& request,
                                             std::function<void(Answer)> answer);
PLATFORM_API void unregister_open_box(std::uint64_t id);

PLATFORM_API std::vector<OpenBox> open_boxes();  // oldest first
PLATFORM_API bool answer_open_box(std::uint64_t id, Answer answer);

// Nobody will answer a box of this process any more (it was asked to end by a signal): every
// open box closes now with its most cautious answer, and so does every box opened from now on,
// as soon as it shows, so that the program ends in order instead of waiting for a click. Each
// is written to standard error with its answer, as the console's boxes are.
PLATFORM_API void answer_every_box_cautiously();

// The buttons a box of this kind shows, in order ("OK", "Cancel", "Yes", "No", ...).
PLATFORM_API std::vector<Answer> answers_of(Buttons buttons);
// "OK", "Cancel", "Yes", "No", "Retry", "Abort", "Ignore".
PLATFORM_API const char* answer_name(Answer answer);
PLATFORM_API std::optional<Answer> parse_answer(const std::string& name);  // any case

}  // namespace platform::ui
