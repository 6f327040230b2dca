// A message box as a Qt box, open for answers from other processes while it is shown.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/ui/message_box.h"

namespace platform::ui::qt {

// Shows the box over `parent` (none: a box of its own) and waits for its answer, also after a
// quit was posted: a box raised on the way out still has something to say. `opened` learns the
// box's id in open_boxes() once it is shown.
Answer run_message_box(const MessageBoxRequest& request, QWidget* parent,
                       const std::function<void(std::uint64_t)>& opened = {});

// The shown box registered as open box `box_id`; nullptr when there is none.
QWidget* shown_message_box(std::uint64_t box_id);

}  // namespace platform::ui::qt
