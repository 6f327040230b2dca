// The scripted front-end of the tests: no windows; modal dialogs run a loop of posted tasks
// and due timers on the calling thread, and a dialog opened inside another is driven by the
// script given for its template. A nested dialog nobody scripted is cancelled and recorded.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/export.h"
#include "platform/ui/front_end.h"

namespace platform::ui {

class PLATFORM_API HeadlessFrontEnd : public FrontEnd {
public:
    using Script = std::function<void(Dialog&)>;

    // Run, on the GUI thread, right after the dialog's InitDialog; once per expected opening.
    void expect_modal(int template_id, Script script);
    std::vector<int> unexpected_modals() const;  // templates opened with no script
    std::vector<int> modals_run() const;         // every modal run, outermost first

    // The next file chooser picks `path` (nullopt: the user cancels); unscripted ones cancel.
    void expect_file(std::optional<std::string> path);
    std::vector<FileRequest> file_requests() const;  // every chooser asked for, in order

    // Runs posted tasks and due timers of the shown dialogs until `done()` or `timeout_ms`
    // (outside any modal run, e.g. for a modeless dialog). True when `done()` held.
    bool pump_until(const std::function<bool()>& done, std::uint32_t timeout_ms);

    int run_modal(Dialog& dialog) override;
    void show_modeless(Dialog& dialog) override;
    void destroy_modeless(Dialog& dialog) override;
    Answer message_box(const MessageBoxRequest& request) override;
    std::optional<std::string> choose_file(const FileRequest& request) override;
    void post(std::function<void()> task) override;
    void post_quit(int code) override;
    bool quit_posted() const override;
    int quit_code() const override;

protected:
    // Called on the changing thread, outside the front-end's lock, whenever a dialog this
    // front-end shows changes; a front-end built on this one follows its dialogs here.
    virtual void dialog_changed(Dialog&) {}

private:
    bool run_one(std::unique_lock<std::mutex>& lock, std::optional<std::uint32_t> wait_ms);
    void watch(Dialog& dialog);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::map<int, std::deque<Script>> scripts_;
    std::deque<std::optional<std::string>> files_;
    std::vector<FileRequest> file_requests_;
    std::vector<int> unexpected_, modals_;
    std::vector<Dialog*> active_;  // dialogs whose timers run
    std::map<std::pair<std::uint64_t, int>, std::uint64_t> timer_due_;
    int depth_ = 0;
    bool quit_ = false;
    int quit_code_ = 0;
};

}  // namespace platform::ui
