#include "platform/ui/headless.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/codepage.h"

namespace platform::ui {
namespace {

std::uint64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Scripts for one template are used up in the order queued, one per opening.
void HeadlessFrontEnd::expect_modal(int template_id, Script script) {
    std::lock_guard lock(mutex_);
    scripts_[template_id].push_back(std::move(script));
}

std::vector<int> HeadlessFrontEnd::unexpected_modals() const {
    std::lock_guard lock(mutex_);
    return unexpected_;
}

std::vector<int> HeadlessFrontEnd::modals_run() const {
    std::lock_guard lock(mutex_);
    return modals_;
}

void HeadlessFrontEnd::watch(Dialog& dialog) {
    // A modal loop holds the lock from testing ended() until it waits, so taking it here keeps the
    // wake from falling in between. dialog_changed runs after the release.
    dialog.set_observer([this, &dialog] {
        {
            std::lock_guard lock(mutex_);
            wake_.notify_all();
        }
        dialog_changed(dialog);
    });
}

// Runs one posted task or one due timer; otherwise waits up to `wait_ms` (none: until the next
// timer is due) for either. A post, a quit and any change of a shown dialog (its end, a new
// timer) wake the wait, so a loop waiting for them needs no look at the clock meanwhile.
bool HeadlessFrontEnd::run_one(std::unique_lock<std::mutex>& lock,
                               std::optional<std::uint32_t> wait_ms) {
    if (!tasks_.empty()) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
        return true;
    }
    std::uint64_t now = now_ms();
    std::optional<std::uint64_t> next;
    if (wait_ms) next = now + *wait_ms;
    for (Dialog* d : active_) {
        for (auto [id, period] : d->timers()) {
            auto [it, fresh] = timer_due_.try_emplace({d->serial(), id}, now + period);
            if (!fresh && it->second <= now) {
                it->second = now + period;
                lock.unlock();
                d->send({MessageKind::Timer, id});
                lock.lock();
                return true;
            }
            next = std::min(next.value_or(it->second), it->second);
        }
    }
    if (next)
        wake_.wait_for(lock, std::chrono::milliseconds(*next > now ? *next - now : 1));
    else
        wake_.wait(lock);
    return false;
}

int HeadlessFrontEnd::run_modal(Dialog& dialog) {
    {
        std::lock_guard lock(mutex_);
        modals_.push_back(dialog.template_id());
        ++depth_;
        active_.push_back(&dialog);
    }
    dialog.reset_end();
    watch(dialog);
    dialog.show_window(ShowCommand::Show);
    dialog.send({MessageKind::InitDialog});
    {
        std::lock_guard lock(mutex_);
        auto it = scripts_.find(dialog.template_id());
        if (it != scripts_.end() && !it->second.empty()) {
            auto script = std::move(it->second.front());
            it->second.pop_front();
            tasks_.push_front([&dialog, script] { script(dialog); });
        } else if (depth_ > 1) {
            unexpected_.push_back(dialog.template_id());
            tasks_.push_front([&dialog] { dialog.end_dialog(kIdCancel); });
        }
    }
    {
        std::unique_lock lock(mutex_);
        while (!dialog.ended() && !quit_) run_one(lock, std::nullopt);
    }
    dialog.send({MessageKind::Destroy});
    dialog.show_window(ShowCommand::Hide);
    dialog.set_observer({});
    std::lock_guard lock(mutex_);
    --depth_;
    std::erase(active_, &dialog);
    std::erase_if(timer_due_, [&](const auto& t) { return t.first.first == dialog.serial(); });
    return quit_ ? -1 : dialog.result();
}

// Timers of a modeless dialog fire only while a run_modal or pump_until loop is running.
void HeadlessFrontEnd::show_modeless(Dialog& dialog) {
    {
        std::lock_guard lock(mutex_);
        active_.push_back(&dialog);
    }
    watch(dialog);
    dialog.show_window(ShowCommand::Show);
    dialog.send({MessageKind::InitDialog});
}

void HeadlessFrontEnd::destroy_modeless(Dialog& dialog) {
    dialog.send({MessageKind::Destroy});
    dialog.show_window(ShowCommand::Hide);
    dialog.set_observer({});
    std::lock_guard lock(mutex_);
    std::erase(active_, &dialog);
    std::erase_if(timer_due_, [&](const auto& t) { return t.first.first == dialog.serial(); });
}

// Calls done with mutex_ held, so done must not call methods that lock it, such as quit_posted. It
// is tested before the deadline, so a timeout of 0 still tests it once.
bool HeadlessFrontEnd::pump_until(const std::function<bool()>& done, std::uint32_t timeout_ms) {
    std::uint64_t end = now_ms() + timeout_ms;
    std::unique_lock lock(mutex_);
    while (!done()) {
        std::uint64_t now = now_ms();
        if (now >= end) return false;
        run_one(lock, static_cast<std::uint32_t>(std::min<std::uint64_t>(end - now, 100)));
    }
    return true;
}

Answer HeadlessFrontEnd::message_box(const MessageBoxRequest& request) {
    // Tests answer boxes through a message-box handler; one reaching here was not expected.
    std::fprintf(stderr, "unanswered message box [%s] %s\n",
                 cp1252_to_utf8(request.caption).c_str(), cp1252_to_utf8(request.text).c_str());
    return request.buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
}

void HeadlessFrontEnd::expect_file(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    files_.push_back(std::move(path));
}

std::vector<FileRequest> HeadlessFrontEnd::file_requests() const {
    std::lock_guard lock(mutex_);
    return file_requests_;
}

// Returns nullopt both for a queued nullopt and for an empty queue; the request is recorded either
// way.
std::optional<std::string> HeadlessFrontEnd::choose_file(const FileRequest& request) {
    std::lock_guard lock(mutex_);
    file_requests_.push_back(request);
    if (files_.empty()) return std::nullopt;
    auto path = std::move(files_.front());
    files_.pop_front();
    return path;
}

void HeadlessFrontEnd::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    wake_.notify_all();
}

void HeadlessFrontEnd::post_quit(int code) {
    std::lock_guard lock(mutex_);
    // The first code stands; later quits do not replace it.
    if (!quit_) quit_code_ = code;
    quit_ = true;
    wake_.notify_all();
}

bool HeadlessFrontEnd::quit_posted() const {
    std::lock_guard lock(mutex_);
    return quit_;
}

int HeadlessFrontEnd::quit_code() const {
    std::lock_guard lock(mutex_);
    return quit_code_;
}

}  // namespace platform::ui
