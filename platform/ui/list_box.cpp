#include "platform/ui/list_box.h"

#include <algorithm>
#include <cctype>

namespace platform::ui {

std::size_t ListBoxModel::add(std::string_view line) {
    std::size_t index;
    {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
        ++revision_;
        index = lines_.size() - 1;
    }
    notify();
    return index;
}

// Needs lines already in case-insensitive order, which add() does not keep. An equal line goes
// after those present: "BETA" put into "Alpha", "beta" gets index 2.
std::size_t ListBoxModel::insert_sorted(std::string_view line) {
    auto lower = [](std::string_view a, std::string_view b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) {
                                                // The casts matter because tolower is undefined for
                                                // negative char values.
                                                return std::tolower(static_cast<unsigned char>(x)) <
                                                       std::tolower(static_cast<unsigned char>(y));
                                            });
    };
    std::size_t index;
    {
        std::lock_guard lock(mutex_);
        auto at =
            std::upper_bound(lines_.begin(), lines_.end(), line,
                             [&](std::string_view l, const std::string& e) { return lower(l, e); });
        index = static_cast<std::size_t>(at - lines_.begin());
        lines_.emplace(at, line);
        ++revision_;
    }
    notify();
    return index;
}

std::size_t ListBoxModel::count() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

std::optional<std::string> ListBoxModel::text(std::size_t index) const {
    std::lock_guard lock(mutex_);
    if (index >= lines_.size()) return std::nullopt;
    return lines_[index];
}

std::size_t ListBoxModel::visit(std::size_t first, std::size_t count,
                                const std::function<void(std::string_view)>& visit) const {
    std::lock_guard lock(mutex_);
    std::size_t end =
        first < lines_.size() ? first + std::min(count, lines_.size() - first) : first;
    for (std::size_t i = first; i < end; ++i) visit(lines_[i]);
    return end - first;
}

// Gives 0 for an empty line and for an index out of range alike; text() tells them apart.
std::size_t ListBoxModel::text_length(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return index < lines_.size() ? lines_[index].size() : 0;
}

void ListBoxModel::reset() {
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
        top_ = 0;
        ++revision_;
    }
    notify();
}

void ListBoxModel::set_top_index(std::size_t index) {
    {
        std::lock_guard lock(mutex_);
        // Clamps to the last line: with 3 lines, 7 becomes 2.
        top_ = index < lines_.size() ? index : (lines_.empty() ? 0 : lines_.size() - 1);
        ++revision_;
    }
    notify();
}

void ListBoxModel::set_observer(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void ListBoxModel::notify() {
    std::function<void()> observer;
    {
        std::lock_guard lock(mutex_);
        // Copied so the observer runs unlocked and can read the model, whose getters take this
        // mutex.
        observer = observer_;
    }
    if (observer) observer();
}

std::size_t ListBoxModel::top_index() const {
    std::lock_guard lock(mutex_);
    return top_;
}

// Read this before the lines: a change in between then costs an extra redraw instead of being
// missed.
std::uint64_t ListBoxModel::revision() const {
    std::lock_guard lock(mutex_);
    return revision_;
}

std::vector<std::string> ListBoxModel::lines_from(std::size_t first) const {
    std::lock_guard lock(mutex_);
    if (first >= lines_.size()) return {};
    return {lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.end()};
}

}  // namespace platform::ui
