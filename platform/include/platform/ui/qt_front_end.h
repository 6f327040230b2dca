// The front-end that renders dialogs as real windows with Qt Widgets. The program never sees
// Qt: this header declares the front-end only, its windows live behind a private pointer.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/front_end.h"

class QWidget;

namespace platform::ui {

// A rectangle in pixels of a window's client area.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

// Dialog units to pixels with the base units of the template's font, the way the system lays
// out dialogs. Needs the application a QtFrontEnd creates.
PixelRect dlu_to_pixels(const DialogTemplate& templ, int x, int y, int cx, int cy);

class QtFrontEnd : public FrontEnd {
public:
    // True when there is no display to show windows on and none was chosen on purpose
    // (QT_QPA_PLATFORM): the windows are then drawn off screen.
    static bool display_missing();

    // Creates the application object, or adopts one that already exists.
    QtFrontEnd(int& argc, char** argv);
    ~QtFrontEnd() override;
    QtFrontEnd(const QtFrontEnd&) = delete;
    QtFrontEnd& operator=(const QtFrontEnd&) = delete;

    int run_modal(Dialog& dialog) override;
    void show_modeless(Dialog& dialog) override;
    void destroy_modeless(Dialog& dialog) override;
    Answer message_box(const MessageBoxRequest& request) override;
    void post(std::function<void()> task) override;
    void post_quit(int code) override;
    bool quit_posted() const override;
    int quit_code() const override;

    // Writes the dialog's window, as currently shown by this front-end, to a PNG file.
    bool save_screenshot(Dialog& dialog, const std::string& png_path) override;
    // The same for a message box this front-end shows.
    bool save_box_screenshot(std::uint64_t box_id, const std::string& png_path) override;
    bool save_control_picture(Dialog& dialog, int control_id, const std::string& png_path) override;
    std::optional<std::string> choose_file(const FileRequest& request) override;
    bool show_text_file(const std::string& title, const std::filesystem::path& file) override;

    // A control's widget rectangle in its window's client coordinates; nullopt when the
    // dialog has no window here or no such control.
    std::optional<PixelRect> control_geometry(Dialog& dialog, int control_id);

    // The window of a dialog shown here and the widget of one of its controls, for tests
    // that drive the widgets; nullptr when there is none.
    QWidget* window_of(Dialog& dialog) const;
    QWidget* control_widget(Dialog& dialog, int control_id) const;
    // The text window show_text_file() opened, while it is open.
    QWidget* text_window() const;

private:
    Answer worker_message_box(const MessageBoxRequest& request);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
