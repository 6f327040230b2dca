#include "platform/ui/chart.h"

namespace platform::ui {

void ChartModel::set_builder(Builder builder) {
    {
        std::lock_guard lock(mutex_);
        builder_ = std::move(builder);
    }
    invalidate_now();
}

ChartFrame ChartModel::frame(int width_px) const {
    Builder builder;
    {
        std::lock_guard lock(mutex_);
        builder = builder_;
    }
    // Built outside the lock: the builder takes its data's own lock.
    return builder ? builder(width_px) : ChartFrame{};
}

void ChartModel::invalidate() {
    bump(false);
}

void ChartModel::invalidate_now() {
    bump(true);
}

void ChartModel::bump(bool urgent) {
    std::function<void()> observer;
    {
        std::lock_guard lock(mutex_);
        ++revision_;
        if (urgent) urgent_revision_ = revision_;
        observer = observer_;
    }
    if (observer) observer();
}

std::uint64_t ChartModel::urgent_revision() const {
    std::lock_guard lock(mutex_);
    return urgent_revision_;
}

std::uint64_t ChartModel::revision() const {
    std::lock_guard lock(mutex_);
    return revision_;
}

void ChartModel::set_observer(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

}  // namespace platform::ui
