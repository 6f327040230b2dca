// The contents of a list box: lines of system text in insertion order. Any thread may add
// lines without waiting for the window; the observer (its dialog) learns of every change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace platform::ui {

class PLATFORM_API ListBoxModel {
public:
    std::size_t add(std::string_view line);            // at the end; returns its index
    std::size_t insert_sorted(std::string_view line);  // in order, ignoring case
    std::size_t count() const;
    std::optional<std::string> text(std::size_t index) const;
    std::size_t text_length(std::size_t index) const;  // 0 past the end
    void reset();
    void set_top_index(std::size_t index);
    std::size_t top_index() const;
    std::uint64_t revision() const;  // changes whenever the contents or the top line change

    // Copies of the lines from `first` on, for a front-end catching up.
    std::vector<std::string> lines_from(std::size_t first) const;

    // Calls `visit` with each of the lines from `first` on, at most `count` of them, while the
    // contents are held still, copying none; returns how many there were. `visit` must not
    // change the list.
    std::size_t visit(std::size_t first, std::size_t count,
                      const std::function<void(std::string_view)>& visit) const;

    // Called after every change, on the changing thread, outside the lock.
    void set_observer(std::function<void()> observer);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::size_t top_ = 0;
    std::uint64_t revision_ = 0;
    std::function<void()> observer_;

    void notify();
};

}  // namespace platform::ui
