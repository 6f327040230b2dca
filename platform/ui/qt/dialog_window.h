// The window of one dialog: its controls at their template places, the menu bar above them,
// a coalesced refresh from the model, and the user's actions turned into messages.
#pragma once

#include <QButtonGroup>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/dialog.h"
#include "ui/qt/control.h"
#include "ui/qt/dlu.h"

namespace platform::ui::qt {

class DialogWindow;

// Between the dialog's observer, which any thread calls, and the window on the GUI thread:
// one refresh is queued however many changes come before it runs.
struct RefreshLink {
    std::atomic<bool> pending{false};
    DialogWindow* window = nullptr;  // read and written on the GUI thread only
};

class DialogWindow : public QWidget {
    Q_OBJECT
public:
    // `owner` is the window this one stays above (and, when `modal`, blocks).
    DialogWindow(Dialog& dialog, QWidget* owner, bool modal);
    ~DialogWindow() override;

    Dialog* dialog() const { return dialog_; }  // nullptr once detached
    QWidget* client() const { return client_; }
    QWidget* control_widget(int id) const;

    // Model to widgets: every control, the title, the window state, the menu and the timers.
    void refresh();
    // The dialog is done with this window: nothing reads it or sends it messages any more.
    void detach();
    // Runs after every refresh; a modal loop watches the dialog's end with it.
    void set_on_refresh(std::function<void()> on_refresh) { on_refresh_ = std::move(on_refresh); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Construction.
    void build_controls();
    void build_radio_groups();
    void watch_model();
    void relayout();
    QSize template_client_size() const;
    int menu_bar_height() const;
    bool resizable() const;
    void place_controls(QSize extra);  // the room gained over the template size

    // Widgets to model (control_input.cpp).
    void connect_input(Control& control);
    void on_button(const Control& control);
    void send(const Message& message);
    void send_later(const Message& message);
    // The default push button, kIdOk without one; nullopt while it is disabled.
    std::optional<int> default_button() const;

    // Window-wide state (window_sync.cpp).
    void sync_window();
    void sync_menu();
    void sync_timers();
    void show_system_menu(QPoint global);

    Dialog* dialog_;
    const BaseUnits units_;
    QWidget* client_ = nullptr;
    QMenuBar* menu_bar_ = nullptr;
    std::vector<Control> controls_;
    std::vector<QButtonGroup*> groups_;
    std::optional<std::vector<MenuEntry>> menu_;
    std::map<int, QTimer*> timers_;
    std::optional<std::string> title_;
    std::uint64_t foreground_ = 0;
    std::optional<bool> expected_minimized_;  // a state change this window asked for itself
    bool refreshing_ = false;
    bool laid_out_ = false;
    std::shared_ptr<RefreshLink> link_;
    std::function<void()> on_refresh_;
};

}  // namespace platform::ui::qt
