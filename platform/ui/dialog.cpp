/*
 * Keeps a dialog's state apart from its drawing: controls, menus, timers, message routes and the
 * end result, all guarded by one mutex. The constructor builds the controls from a template;
 * setters change the state and then report through changed, which raises the revision and calls
 * the observer. Messages go through send to the first matching route, or to the default handling
 * if none matches. Observers, handlers and the window registry are called with the mutex released,
 * since they may come back into the dialog. Resource lookups use a separate, program-wide mutex.
 */
#include "platform/ui/dialog.h"

#include "platform/ui/window_registry.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace platform::ui {
namespace {

// Atomic, so dialogs created on different threads still get different serials; the console
// front-end tells one window from the next by them.
std::atomic<std::uint64_t> g_next_serial{1};

bool is_list(ControlKind kind) {
    return kind == ControlKind::ListBox || kind == ControlKind::DropDownList ||
           kind == ControlKind::DropDownCombo;
}

// Copies the template's items with their submenus, so a dialog can change its own menu without
// touching the template.
std::vector<MenuEntry> entries_of(const std::vector<MenuItem>& items) {
    std::vector<MenuEntry> out;
    for (const auto& item : items)
        out.push_back({item.text, item.id, item.separator, true, entries_of(item.items)});
    return out;
}

// Held during the lookup callbacks too, so a callback must not call the resource functions here: a
// std::mutex can't be locked twice by one thread.
std::mutex g_resources_mutex;
Resources g_resources;

}  // namespace

Dialog::Dialog(const DialogTemplate& templ, Dialog* parent)
    : templ_(templ), parent_(parent), serial_(g_next_serial++), title_(templ.caption) {
    for (const auto& c : templ_.controls) {
        ControlState state;
        state.templ = c;
        state.text = c.text;
        state.enabled = !(c.style & style::kDisabled);
        state.visible = !(c.style & style::kHidden);
        if (is_list(c.kind)) {
            state.items = std::make_shared<ListBoxModel>();
            // The observer captures the dialog rather than the control state, which is moved into
            // the vector below.
            state.items->set_observer([this] { changed(); });  // lines added from any thread
        }
        if (c.kind == ControlKind::Chart) {
            state.chart = std::make_shared<ChartModel>();
            state.chart->set_observer([this] { changed(); });
        }
        controls_.push_back(std::move(state));
    }
    // The menu is looked up once, here, so the resources must be set before the dialog is created;
    // otherwise it has no menu bar.
    if (templ_.menu)
        if (const MenuTemplate* menu = find_menu(templ_.menu)) menu_ = entries_of(menu->popups);
}

Dialog::~Dialog() {
    withdraw_window(*this);
    for (auto& c : controls_) {
        // The observers hold a pointer to this dialog, so a list or chart that outlives it must
        // lose its observer here.
        if (c.items) c.items->set_observer({});  // a front-end may hold the lines a while longer
        if (c.chart) c.chart->set_observer({});
    }
}

// The caller holds the mutex and uses the pointer only while holding it. Negative ids match
// nothing, so controls without a usable id can't be addressed; with duplicate ids the first
// control wins.
ControlState* Dialog::find(int id) {
    if (id < 0) return nullptr;
    for (auto& c : controls_)
        if (c.templ.id == id) return &c;
    return nullptr;
}

const ControlState* Dialog::find(int id) const {
    return const_cast<Dialog*>(this)->find(id);
}

// Must be called without the mutex held, as it takes it. The observer is copied so that it can
// read the dialog or even replace the observer while it runs.
void Dialog::changed() {
    Observer observer;
    {
        std::lock_guard lock(mutex_);
        ++revision_;
        observer = observer_;
    }
    if (observer) observer();
}

// Applies `change` to a control under the lock; tells the front-end when it changed something.
template <class F>
void Dialog::change_control(int id, F change) {
    {
        std::lock_guard lock(mutex_);
        ControlState* c = find(id);
        // A missing control or a change that returns false ends here, without a new revision or a
        // call to the observer. This keeps repeated settings of the same value from causing
        // redraws.
        if (!c || !change(*c)) return;
    }
    changed();
}

std::string Dialog::title() const {
    std::lock_guard lock(mutex_);
    return title_;
}

void Dialog::set_title(std::string title) {
    {
        std::lock_guard lock(mutex_);
        title_ = std::move(title);
    }
    changed();
    // The registry gets the new title only while the dialog is shown; a hidden one is published
    // when it's next shown.
    if (shown()) publish_window(*this);
}

bool Dialog::minimized() const {
    std::lock_guard lock(mutex_);
    return minimized_;
}

bool Dialog::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

void Dialog::show_window(ShowCommand command) {
    {
        std::lock_guard lock(mutex_);
        switch (command) {
            case ShowCommand::Show:
                shown_ = true;
                break;
            case ShowCommand::Hide:
                shown_ = false;
                break;
            case ShowCommand::Minimize:
                // Leaves shown_ alone: a visible dialog stays published while minimized, and a
                // hidden one stays hidden.
                minimized_ = true;
                break;
            case ShowCommand::Restore:
                minimized_ = false;
                shown_ = true;
                break;
        }
    }
    changed();
    if (shown())
        publish_window(*this);
    else
        withdraw_window(*this);
}

void Dialog::set_foreground() {
    {
        std::lock_guard lock(mutex_);
        // A counter rather than a flag, so a front-end that compares it with the last value it saw
        // notices each new request.
        ++foreground_;
    }
    changed();
}

std::uint64_t Dialog::foreground_requests() const {
    std::lock_guard lock(mutex_);
    return foreground_;
}

bool Dialog::has_control(int id) const {
    std::lock_guard lock(mutex_);
    return find(id) != nullptr;
}

std::vector<int> Dialog::control_ids() const {
    std::lock_guard lock(mutex_);
    std::vector<int> ids;
    for (const auto& c : controls_)
        if (c.templ.id >= 0) ids.push_back(c.templ.id);
    return ids;
}

// Returns a copy of the state, so it can be read without the lock. Its list and chart are shared
// pointers, though, and still lead to the live models.
std::optional<ControlState> Dialog::control(int id) const {
    std::lock_guard lock(mutex_);
    const ControlState* c = find(id);
    if (!c) return std::nullopt;
    return *c;
}

std::string Dialog::text(int id) const {
    std::lock_guard lock(mutex_);
    const ControlState* c = find(id);
    return c ? c->text : std::string();
}

void Dialog::set_text(int id, std::string text) {
    change_control(id, [&](ControlState& c) {
        // Compared before the move, because the text is left unspecified afterwards.
        if (c.text == text) return false;
        c.text = std::move(text);
        return true;
    });
}

bool Dialog::enabled(int id) const {
    std::lock_guard lock(mutex_);
    const ControlState* c = find(id);
    return c && c->enabled;
}

void Dialog::enable(int id, bool enabled) {
    // exchange stores the new value and returns the old one, so the comparison tells whether
    // anything changed.
    change_control(id,
                   [&](ControlState& c) { return std::exchange(c.enabled, enabled) != enabled; });
}

bool Dialog::visible(int id) const {
    std::lock_guard lock(mutex_);
    const ControlState* c = find(id);
    return c && c->visible;
}

void Dialog::show(int id, bool visible) {
    change_control(id,
                   [&](ControlState& c) { return std::exchange(c.visible, visible) != visible; });
}

int Dialog::checked(int id) const {
    std::lock_guard lock(mutex_);
    const ControlState* c = find(id);
    return c ? c->check : 0;
}

void Dialog::set_check(int id, int check) {
    change_control(id, [&](ControlState& c) { return std::exchange(c.check, check) != check; });
}

void Dialog::set_font(int id, FontSpec font) {
    // Reports a change on every call, even for the same font.
    change_control(id, [&](ControlState& c) {
        c.font = std::move(font);
        return true;
    });
}

void Dialog::set_horizontal_extent(int id, int pixels) {
    change_control(
        id, [&](ControlState& c) { return std::exchange(c.horizontal_extent, pixels) != pixels; });
}

int Dialog::add_string(int id, std::string_view line) {
    std::shared_ptr<ListBoxModel> items;
    bool sorted = false;
    {
        std::lock_guard lock(mutex_);
        ControlState* c = find(id);
        if (!c || !c->items) return -1;
        items = c->items;
        sorted = c->templ.style & style::kSorted;
    }
    // Called after the lock is released: the list's observer is this dialog's changed, which takes
    // the same mutex. The copied shared pointer keeps the list alive meanwhile. The result is -1
    // if the control has no list.
    return static_cast<int>(sorted ? items->insert_sorted(line) : items->add(line));
}

void Dialog::reset_content(int id) {
    std::shared_ptr<ListBoxModel> items;
    {
        std::lock_guard lock(mutex_);
        ControlState* c = find(id);
        if (!c || !c->items) return;
        items = c->items;
        // Cleared before the list is emptied, so the selection doesn't point at lines that are
        // going away. It needs no report of its own, since the reset below makes one.
        c->selection = -1;
    }
    items->reset();  // tells this dialog itself, outside its lock
}

int Dialog::count(int id) const {
    std::lock_guard lock(mutex_);
    const ControlState* c = find(id);
    return c && c->items ? static_cast<int>(c->items->count()) : 0;
}

std::optional<std::string> Dialog::item_text(int id, int index) const {
    std::shared_ptr<ListBoxModel> items;
    {
        std::lock_guard lock(mutex_);
        const ControlState* c = find(id);
        if (!c || !c->items || index < 0) return std::nullopt;
        items = c->items;
    }
    return items->text(static_cast<std::size_t>(index));
}

int Dialog::selection(int id) const {
    std::lock_guard lock(mutex_);
    const ControlState* c = find(id);
    if (!c || !c->items) return -1;
    // Lines can be removed through the list itself, without the dialog adjusting the selection. A
    // stored selection of 4 in a list now holding 3 lines therefore reads as -1, none.
    return c->selection < static_cast<int>(c->items->count()) ? c->selection : -1;
}

void Dialog::set_selection(int id, int index) {
    change_control(id, [&](ControlState& c) {
        if (!c.items) return false;
        // An index outside the list clears the selection instead of being clamped: 5 in a list of
        // 5 lines gives -1.
        int valid = index >= 0 && index < static_cast<int>(c.items->count()) ? index : -1;
        return std::exchange(c.selection, valid) != valid;
    });
}

// The pointer stays owned by the control and is valid only as long as the dialog; it's null for a
// control without a list.
ListBoxModel* Dialog::list(int id) {
    std::lock_guard lock(mutex_);
    ControlState* c = find(id);
    return c ? c->items.get() : nullptr;
}

ChartModel* Dialog::chart(int id) {
    std::lock_guard lock(mutex_);
    ControlState* c = find(id);
    return c ? c->chart.get() : nullptr;
}

void Dialog::set_range(int id, int low, int high) {
    change_control(id, [&](ControlState& c) {
        c.range_low = low;
        c.range_high = high;
        return true;
    });
}

void Dialog::set_position(int id, int position) {
    change_control(id, [&](ControlState& c) {
        // std::clamp needs its low bound not above its high one. With a range of 10 to 5 the inner
        // max makes both bounds 10, so the position becomes 10.
        int clamped = std::clamp(position, c.range_low, std::max(c.range_low, c.range_high));
        return std::exchange(c.position, clamped) != clamped;
    });
}

int Dialog::position(int id) const {
    std::lock_guard lock(mutex_);
    const ControlState* c = find(id);
    return c ? c->position : 0;
}

std::vector<MenuEntry> Dialog::menu_bar() const {
    std::lock_guard lock(mutex_);
    return menu_;
}

// Positions count top-level entries from 0 and move up after a deletion, so several entries are
// best deleted from the last to the first. A position past the end changes nothing.
void Dialog::delete_menu_position(std::size_t position) {
    {
        std::lock_guard lock(mutex_);
        if (position >= menu_.size()) return;
        menu_.erase(menu_.begin() + static_cast<std::ptrdiff_t>(position));
    }
    changed();
}

std::vector<MenuEntry> Dialog::system_menu_extra() const {
    std::lock_guard lock(mutex_);
    return system_menu_;
}

void Dialog::append_system_menu(MenuEntry entry) {
    {
        std::lock_guard lock(mutex_);
        system_menu_.push_back(std::move(entry));
    }
    changed();
}

void Dialog::route(MessageKind kind, int id, Handler handler) {
    std::lock_guard lock(mutex_);
    // Routes are kept in the order they are added, and dispatch takes the first match. A specific
    // id must therefore be routed before -1 for the same kind, or the general route hides it.
    routes_.push_back({kind, id, std::move(handler)});
}

bool Dialog::dispatch(const Message& message) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        for (const auto& r : routes_)
            if (r.kind == message.kind && (r.id == -1 || r.id == message.id)) {
                // Copied so it can run after the lock is released; it may then call the dialog's
                // setters or add routes, which could move the stored handlers.
                handler = r.handler;
                break;
            }
    }
    if (!handler) return false;
    handler(message);
    return true;
}

// A routed handler replaces the default entirely: with a route for the OK command, the dialog ends
// only if that handler calls end_dialog.
void Dialog::send(const Message& message) {
    if (!dispatch(message)) default_handling(message);
}

void Dialog::default_handling(const Message& message) {
    // Closing is turned into a Cancel command sent through the routes, so a Cancel handler can
    // refuse or clean up. System commands are compared without their low four bits, which Windows
    // uses internally: 0xF063 counts as 0xF060.
    if (message.kind == MessageKind::Command && (message.id == kIdOk || message.id == kIdCancel))
        end_dialog(message.id);
    else if (message.kind == MessageKind::SysCommand && (message.param & 0xFFF0) == kScClose)
        send({MessageKind::Command, kIdCancel});
    else if (message.kind == MessageKind::SysCommand && (message.param & 0xFFF0) == kScMinimize)
        show_window(ShowCommand::Minimize);
    else if (message.kind == MessageKind::SysCommand && (message.param & 0xFFF0) == kScRestore)
        show_window(ShowCommand::Restore);
}

ControlColour Dialog::colour_of(int id) {
    ControlColour colour;
    // The handler fills in the colour through the pointer, which is valid only during this call.
    // Without a route the default colour is returned.
    dispatch({MessageKind::CtlColor, id, 0, &colour});
    return colour;
}

void Dialog::set_timer(int id, std::uint32_t period_ms) {
    {
        std::lock_guard lock(mutex_);
        // An id has at most one timer: setting it again replaces its period. Only the request is
        // kept here, for whoever reads timers() to run.
        auto it =
            std::find_if(timers_.begin(), timers_.end(), [&](auto& t) { return t.first == id; });
        if (it != timers_.end())
            it->second = period_ms;
        else
            timers_.emplace_back(id, period_ms);
    }
    changed();
}

void Dialog::kill_timer(int id) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(timers_, [&](auto& t) { return t.first == id; });
    }
    changed();
}

std::vector<std::pair<int, std::uint32_t>> Dialog::timers() const {
    std::lock_guard lock(mutex_);
    return timers_;
}

void Dialog::end_dialog(int result) {
    {
        std::lock_guard lock(mutex_);
        // Only marks the end and stores the result; the window stays as it is until whoever runs
        // the dialog sees ended(). A later call replaces the result.
        ended_ = true;
        result_ = result;
    }
    changed();
}

bool Dialog::ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

int Dialog::result() const {
    std::lock_guard lock(mutex_);
    return result_;
}

// Clears the end and its result so the same dialog can be run again; unlike end_dialog, it doesn't
// notify the observer.
void Dialog::reset_end() {
    std::lock_guard lock(mutex_);
    ended_ = false;
    result_ = 0;
}

void Dialog::set_observer(Observer observer) {
    std::lock_guard lock(mutex_);
    // Doesn't call the new observer for changes already made. An empty one turns the reports off,
    // while the revision still counts.
    observer_ = std::move(observer);
}

std::uint64_t Dialog::revision() const {
    std::lock_guard lock(mutex_);
    return revision_;
}

void set_resources(Resources resources) {
    std::lock_guard lock(g_resources_mutex);
    g_resources = std::move(resources);
}

const MenuTemplate* find_menu(int id) {
    std::lock_guard lock(g_resources_mutex);
    // Without a registered lookup there is no menu, and the constructor leaves the menu bar empty.
    return g_resources.menu ? g_resources.menu(id) : nullptr;
}

std::string load_string(int id) {
    std::lock_guard lock(g_resources_mutex);
    return g_resources.string ? g_resources.string(id) : std::string();
}

}  // namespace platform::ui

namespace platform::ui {

// Gives null without a registered lookup, so callers must check the result; the lookup itself runs
// under the resources' lock.
const Picture* find_picture(int id) {
    std::lock_guard lock(g_resources_mutex);
    return g_resources.picture ? g_resources.picture(id) : nullptr;
}

}  // namespace platform::ui
