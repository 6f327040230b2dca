// Model to window: title, shown and minimised state, foreground requests, the menu bar and
// the timers.
#include <algorithm>

#include "ui/qt/dialog_window.h"
#include "ui/qt/menus.h"
#include "ui/qt/text.h"

namespace platform::ui::qt {
namespace {

// The system does not fire timers faster than this.
constexpr std::uint32_t kMinimumTimerMs = 10;

}  // namespace

// Each step compares the model with what the window last took, so a repeated call with no change
// leaves the window alone.
void DialogWindow::sync_window() {
    if (!dialog_) return;
    if (std::string title = dialog_->title(); title_ != title) {
        title_ = title;
        setWindowTitle(to_qt(title));
    }
    sync_menu();
    sync_timers();
    if (dialog_->shown() != isVisible()) setVisible(dialog_->shown());
    if (isVisible() && dialog_->minimized() != isMinimized()) {
        // Noted before the state changes, so that changeEvent knows the change for the model's own
        // and sends no SysCommand back.
        expected_minimized_ = dialog_->minimized();
        if (dialog_->minimized())
            showMinimized();
        else
            showNormal();
    }
    // A counter rather than a flag: several requests between two calls raise the window once.
    if (std::uint64_t requests = dialog_->foreground_requests(); requests != foreground_) {
        foreground_ = requests;
        raise();
        activateWindow();
    }
}

void DialogWindow::sync_menu() {
    if (!dialog_) return;
    std::vector<MenuEntry> entries = dialog_->menu_bar();
    if (menu_ && same_entries(*menu_, entries)) return;
    // Taken before menu_ is overwritten; the layout below is redone only when the bar appears or
    // goes.
    bool had_bar = menu_ && !menu_->empty();
    menu_ = entries;
    // A dialog that has had no menu gets no bar widget at all.
    if (entries.empty() && !menu_bar_) return;
    if (!menu_bar_) {
        menu_bar_ = new QMenuBar(this);
        menu_bar_->setNativeMenuBar(false);  // the dialog's own bar, above its client area
    }
    build_menu_bar(
        *menu_bar_, entries,
        [this](int id) {
            send_later({MessageKind::Command, id});
        },
        this);
    menu_bar_->setVisible(!entries.empty());
    if (had_bar != !entries.empty()) relayout();
}

void DialogWindow::sync_timers() {
    if (!dialog_) return;
    auto wanted = dialog_->timers();
    // Timers the model dropped go first; erase hands back the next iterator, as the erased one is
    // no longer valid.
    for (auto it = timers_.begin(); it != timers_.end();) {
        bool kept = std::any_of(wanted.begin(), wanted.end(),
                                [&](const auto& t) { return t.first == it->first; });
        if (kept) {
            ++it;
        } else {
            delete it->second;
            it = timers_.erase(it);
        }
    }
    for (auto [id, period] : wanted) {
        int interval = static_cast<int>(std::max(period, kMinimumTimerMs));
        // A new id gets a null entry here, and the reference lets the timer created below land in
        // the map.
        QTimer*& timer = timers_[id];
        if (!timer) {
            timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this, id] { send({MessageKind::Timer, id}); });
        }
        // Starting a running timer begins its period anew, so one with an unchanged interval is
        // left running; otherwise frequent calls could keep it from firing.
        if (!timer->isActive() || timer->interval() != interval) timer->start(interval);
    }
}

void DialogWindow::show_system_menu(QPoint global) {
    if (!dialog_ || !(dialog_->templ().style & dialog_style::kSystemMenu)) return;
    SystemMenuState state;
    state.minimized = dialog_->minimized();
    state.can_minimize = dialog_->templ().style & dialog_style::kMinimizeBox;
    state.extra = dialog_->system_menu_extra();
    QMenu* menu = build_system_menu(
        this, state,
        [this](int id, std::uint32_t command) {
            send_later({MessageKind::SysCommand, id, command});
        },
        this);
    menu->popup(global);
}

}  // namespace platform::ui::qt
