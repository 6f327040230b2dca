// Message boxes answered from a script: each expected box is checked and answered in turn;
// a box nobody expected fails the test.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <vector>

#include "platform/ui/message_box.h"

namespace kelvo_test {

// Replaces the process's message box handler for its lifetime and answers boxes from a queue. A
// test queues text and answer pairs with expect() before the boxes appear; each box takes the
// front pair, and a wrong text fails the test but still gets the scripted answer. The mutex lets
// boxes come from other threads.
class ScriptedBoxes {
public:
    ScriptedBoxes() {
        previous_ = platform::ui::set_message_box_handler(
            [this](const platform::ui::MessageBoxRequest& r) { return answer(r); });
    }
    ~ScriptedBoxes() {
        // The old handler goes back first, then leftover expectations fail the test.
        platform::ui::set_message_box_handler(previous_);
        EXPECT_TRUE(expected_.empty()) << expected_.size() << " expected box(es) never shown";
    }

    void expect(std::string text, platform::ui::Answer answer) {
        std::lock_guard lock(mutex_);
        expected_.push_back({std::move(text), answer});
    }
    std::vector<platform::ui::MessageBoxRequest> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }

private:
    struct Expected {
        std::string text;
        platform::ui::Answer answer;
    };

    platform::ui::Answer answer(const platform::ui::MessageBoxRequest& r) {
        std::lock_guard lock(mutex_);
        // Recorded before the queue is looked at, so shown() includes unexpected boxes too.
        shown_.push_back(r);
        if (expected_.empty()) {
            ADD_FAILURE() << "unexpected message box: " << r.text;
            return platform::ui::Answer::Cancel;
        }
        Expected e = expected_.front();
        expected_.pop_front();
        EXPECT_EQ(r.text, e.text);
        return e.answer;
    }

    mutable std::mutex mutex_;
    std::deque<Expected> expected_;
    std::vector<platform::ui::MessageBoxRequest> shown_;
    platform::ui::MessageBoxHandler previous_;
};

}  // namespace kelvo_test
