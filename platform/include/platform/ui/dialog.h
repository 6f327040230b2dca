// The dialog model: a window built from a template whose controls are addressed by their
// identifiers. The program's threads read and write it from any thread without waiting for the
// window; the front-end (Qt windows, or the scripted headless one of the tests) renders it and
// turns the user's actions into messages, which are handled on the GUI thread in the order of the
// dialog's routing table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/ui/chart.h"
#include "platform/ui/list_box.h"
#include "platform/ui/templates.h"

namespace platform::ui {

// Identifiers the framework itself uses.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr std::uint32_t kScClose = 0xF060;
inline constexpr std::uint32_t kScMinimize = 0xF020;
inline constexpr std::uint32_t kScRestore = 0xF120;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// What the control-colour hook decided for one control; nothing set: the framework's colours.
struct ControlColour {
    std::optional<Rgb> background;
    bool transparent = false;
    bool operator==(const ControlColour&) const = default;
};

struct FontSpec {
    std::string face = "Arial";
    int height = 0;  // character height in pixels
    int width = 0;   // average character width in pixels, 0: the face's own
    int weight = 400;
};

enum class MessageKind {
    InitDialog,
    Command,     // id: the button or menu command
    SysCommand,  // param: the system command (kScClose, ...), id: the menu item
    Paint,
    QueryDragIcon,
    Destroy,
    CtlColor,  // id: the control being drawn; `colour` receives the choice
    Help,      // param: 1 from a window, 2 from a menu item
    Timer,     // id: the timer
};

struct Message {
    MessageKind kind = MessageKind::Command;
    int id = 0;
    std::uint32_t param = 0;
    ControlColour* colour = nullptr;
};

inline constexpr std::uint32_t kHelpFromWindow = 1;
inline constexpr std::uint32_t kHelpFromMenu = 2;

using Handler = std::function<void(const Message&)>;

struct MenuEntry {
    std::string text;
    int id = 0;
    bool separator = false;
    bool enabled = true;
    std::vector<MenuEntry> items;
};

enum class ShowCommand { Show, Hide, Minimize, Restore };

struct ControlState {
    ControlTemplate templ;
    std::string text;
    bool enabled = true;
    bool visible = true;
    int check = 0;                        // 0, 1
    std::shared_ptr<ListBoxModel> items;  // list and combo boxes
    std::shared_ptr<ChartModel> chart;    // chart controls
    int selection = -1;
    int range_low = 0, range_high = 100, position = 0;
    std::optional<FontSpec> font;
    int horizontal_extent = 0;
};

class PLATFORM_API Dialog {
public:
    explicit Dialog(const DialogTemplate& templ, Dialog* parent = nullptr);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    const DialogTemplate& templ() const { return templ_; }
    int template_id() const { return templ_.id; }
    std::uint64_t serial() const { return serial_; }  // unique in this process
    Dialog* parent() const { return parent_; }

    // --- window ---
    std::string title() const;
    void set_title(std::string title);
    bool minimized() const;
    bool shown() const;
    void show_window(ShowCommand command);
    void set_foreground();
    std::uint64_t foreground_requests() const;  // raised this many times

    // --- controls; an unknown id is ignored and reads as empty ---
    bool has_control(int id) const;
    std::vector<int> control_ids() const;
    std::optional<ControlState> control(int id) const;
    std::string text(int id) const;
    void set_text(int id, std::string text);
    bool enabled(int id) const;
    void enable(int id, bool enabled);
    bool visible(int id) const;
    void show(int id, bool visible);
    int checked(int id) const;
    void set_check(int id, int check);
    void set_font(int id, FontSpec font);
    void set_horizontal_extent(int id, int pixels);

    // List and combo boxes.
    int add_string(int id, std::string_view line);  // sorted boxes insert in order; -1: no box
    void reset_content(int id);
    int count(int id) const;
    std::optional<std::string> item_text(int id, int index) const;
    int selection(int id) const;  // -1 for none
    void set_selection(int id, int index);
    ListBoxModel* list(int id);

    // Chart controls; nullptr for any other id.
    ChartModel* chart(int id);

    // Progress bars.
    void set_range(int id, int low, int high);
    void set_position(int id, int position);
    int position(int id) const;

    // --- menus ---
    std::vector<MenuEntry> menu_bar() const;
    void delete_menu_position(std::size_t position);
    std::vector<MenuEntry> system_menu_extra() const;  // items appended to the system menu
    void append_system_menu(MenuEntry entry);

    // --- messages ---
    // Adds an entry to the routing table; the first entry matching a message handles it.
    // `id` -1 matches any id.
    void route(MessageKind kind, int id, Handler handler);
    bool dispatch(const Message& message);  // false when no entry matched
    // Dispatches with the framework's defaults for what no entry handles: OK and Cancel end
    // the dialog, the close system command is Cancel.
    void send(const Message& message);
    void default_handling(const Message& message);  // what the framework does unrouted
    ControlColour colour_of(int id);                // the CtlColor route's choice for a control

    // --- timers ---
    void set_timer(int id, std::uint32_t period_ms);
    void kill_timer(int id);
    std::vector<std::pair<int, std::uint32_t>> timers() const;

    // --- modal result ---
    void end_dialog(int result);
    bool ended() const;
    int result() const;
    void reset_end();  // before a new modal run

    // Front-ends learn of every change here; called on the changing thread, outside locks.
    using Observer = std::function<void()>;
    void set_observer(Observer observer);
    std::uint64_t revision() const;

protected:
    void changed();

private:
    template <class F>
    void change_control(int id, F change);
    ControlState* find(int id);
    const ControlState* find(int id) const;

    const DialogTemplate templ_;
    Dialog* const parent_;
    const std::uint64_t serial_;
    mutable std::mutex mutex_;
    std::string title_;
    bool minimized_ = false;
    bool shown_ = false;
    std::uint64_t foreground_ = 0;
    std::vector<ControlState> controls_;
    std::vector<MenuEntry> menu_;
    std::vector<MenuEntry> system_menu_;
    std::vector<std::pair<int, std::uint32_t>> timers_;
    struct Route {
        MessageKind kind;
        int id;
        Handler handler;
    };
    std::vector<Route> routes_;
    bool ended_ = false;
    int result_ = 0;
    std::uint64_t revision_ = 0;
    Observer observer_;
};

// Menus and strings that dialog templates refer to, provided by the program's resources.
struct Resources {
    std::function<const MenuTemplate*(int id)> menu;
    std::function<std::string(int id)> string;
    std::function<const Picture*(int id)> picture;  // icons and bitmaps
};
PLATFORM_API void set_resources(Resources resources);
PLATFORM_API const MenuTemplate* find_menu(int id);
PLATFORM_API std::string load_string(int id);  // "" when there is none
PLATFORM_API const Picture* find_picture(int id);

}  // namespace platform::ui
