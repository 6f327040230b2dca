// The front-end that shows dialogs and message boxes: the Qt windows, or the headless one.
// Everything here is called on the GUI thread, except post(), which any thread may call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/export.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

namespace platform::ui {

// A file the user picks; paths are system text.
struct FileRequest {
    bool save = false;    // asks for a file to write (and confirms replacing one)
    std::string title;    // the chooser's caption
    std::string filter;   // "CSV logs (*.csv)"
    std::string initial;  // the file or folder it starts at
};

class PLATFORM_API FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // Creates the dialog's window, sends InitDialog, runs until the dialog ends or a quit is
    // posted, then destroys the window (sending Destroy). Returns the dialog's result, or -1
    // when a quit ended the loop.
    virtual int run_modal(Dialog& dialog) = 0;

    // Shows a dialog that lives beside the others; `destroy_modeless` removes its window
    // (sending Destroy).
    virtual void show_modeless(Dialog& dialog) = 0;
    virtual void destroy_modeless(Dialog& dialog) = 0;

    virtual Answer message_box(const MessageBoxRequest& request) = 0;

    // Runs `task` on the GUI thread soon; never waits for it.
    virtual void post(std::function<void()> task) = 0;

    // Ends every modal loop; the program then exits with `code`.
    virtual void post_quit(int code) = 0;
    virtual bool quit_posted() const = 0;
    virtual int quit_code() const = 0;

    // Pictures for lab scripts and the screens' record: a dialog's window as shown, or the
    // open message box `box_id` (its id in open_boxes()), written to a PNG file. False when
    // there is no such window here, the file cannot be written, or the front-end draws none.
    virtual bool save_screenshot(Dialog&, const std::string& /*png_path*/) { return false; }
    virtual bool save_box_screenshot(std::uint64_t /*box_id*/, const std::string& /*png_path*/) {
        return false;
    }

    // One control as shown (a chart's current view), to a PNG file whose path is system text.
    virtual bool save_control_picture(Dialog&, int /*control_id*/,
                                      const std::string& /*png_path*/) {
        return false;
    }

    // Shows a UTF-8 text file in a read-only window of this front-end's own, beside the others,
    // titled `title` (system text); a second call brings that window forward with the file
    // read anew. False when the file cannot be read or this front-end draws no windows.
    virtual bool show_text_file(const std::string& /*title*/, const std::filesystem::path&) {
        return false;
    }

    // Lets the user pick a file; nullopt when they cancel or this front-end asks nobody.
    virtual std::optional<std::string> choose_file(const FileRequest&) { return std::nullopt; }
};

// The front-end in use; message boxes go to it once it is installed.
PLATFORM_API void set_front_end(FrontEnd* front_end);
PLATFORM_API FrontEnd* front_end();
// Posts to the front-end in use from any thread (a signal's, say), never to one that is going
// away: false when there is none.
PLATFORM_API bool post_to_front_end(std::function<void()> task);

}  // namespace platform::ui
