// A message box as a Qt box, open for answers from other processes while it is shown.
#pragma once

#include <QEventLoop>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/ui/message_box.h"

namespace platform::ui::qt {

// Shows the box over `parent` (none: a box of its own) and waits for its answer in a loop
// listed in `loops`, which a posted quit ends; then the most cautious answer is returned.
Answer run_message_box(const MessageBoxRequest& request, QWidget* parent,
                       std::vector<QEventLoop*>& loops, const std::atomic<bool>& quit);

// The shown box registered as open box `box_id`; nullptr when there is none.
QWidget* shown_message_box(std::uint64_t box_id);

}  // namespace platform::ui::qt
