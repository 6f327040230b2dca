// Message boxes shown the way a windowed front-end shows them: each box is registered as open,
// so that another process (`kelvo-sim ui box`) can read and answer it, and the headless
// front-end keeps running posted tasks and timers until then, as a box's own loop would.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/ui/headless.h"
#include "platform/ui/message_box.h"
#include "platform/ui/open_boxes.h"

namespace kelvo_test {

class OpenBoxHandler {
public:
    // A box nobody answers within `patience_ms` is cancelled, so that a forgotten box never
    // holds a test's process forever.
    explicit OpenBoxHandler(platform::ui::HeadlessFrontEnd& front_end,
                            std::uint32_t patience_ms = 120000)
        : front_end_(front_end), patience_ms_(patience_ms) {
        previous_ = platform::ui::set_message_box_handler(
            [this](const platform::ui::MessageBoxRequest& r) { return show(r); });
    }
    ~OpenBoxHandler() { platform::ui::set_message_box_handler(previous_); }
    OpenBoxHandler(const OpenBoxHandler&) = delete;
    OpenBoxHandler& operator=(const OpenBoxHandler&) = delete;

private:
    struct Pending {
        std::atomic<bool> answered{false};
        std::atomic<platform::ui::Answer> answer{platform::ui::Answer::Cancel};
    };

    platform::ui::Answer show(const platform::ui::MessageBoxRequest& request) {
        auto pending = std::make_shared<Pending>();
        auto* front_end = &front_end_;
        auto id =
            platform::ui::register_open_box(request, [pending, front_end](platform::ui::Answer a) {
                pending->answer = a;
                pending->answered = true;
                front_end->post([] {});  // wakes the loop below
            });
        // Checked under the front-end's lock: only the flag, nothing that locks it again.
        front_end_.pump_until([&] { return pending->answered.load(); }, patience_ms_);
        platform::ui::unregister_open_box(id);
        return pending->answered ? pending->answer.load() : platform::ui::Answer::Cancel;
    }

    platform::ui::HeadlessFrontEnd& front_end_;
    std::uint32_t patience_ms_;
    platform::ui::MessageBoxHandler previous_;
};

}  // namespace kelvo_test
