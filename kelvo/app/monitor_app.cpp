#include "app/monitor_app.h"

#include "app/main_dlg.h"
#include "platform/debug_output.h"
#include "platform/events.h"
#include "platform/ui/front_end.h"
#include "platform/ui/window_registry.h"
#include "shared/text_format.h"

namespace {

constexpr const char* InstanceEvent = "KELVO_Instance";

}  // namespace

// The first window of the running instance: the main window, or its minimised title.
unsigned BringFirstInstanceForward() {
    for (const auto& window : platform::ui::list_windows()) {
        if (window.title.find("KELVO:") == std::string::npos &&
            window.title.find(ToolCaption) == std::string::npos)
            continue;
        platform::ui::restore_and_retitle(window, ToolCaption);
        return window.pid;
    }
    return 0;
}

RunningInstance FirstInstance() {
    auto holders = platform::other_event_holders(InstanceEvent);
    if (holders.empty()) return {};
    return {holders.front().pid, holders.front().program};
}

void RequestMainWindowClose() {
    platform::ui::post_to_front_end([] {
        // Tested when the posted call runs, not when it is posted, because the dialog may have
        // gone in between.
        if (g_MainDlg)
            g_MainDlg->send({platform::ui::MessageKind::SysCommand, 0, platform::ui::kScClose});
    });
}

int RunMonitorApp() {
    return RunMonitorApp([] {
        BringFirstInstanceForward();
        return 0;
    });
}

int RunMonitorApp(const std::function<int()>& second_instance) {
    auto instance = platform::create_event(InstanceEvent, false, false);
    if (instance.already_existed) return second_instance();
    auto* front_end = platform::ui::front_end();
    int exit_code = 0;
    {
        CMainDlg dialog;
        front_end->run_modal(dialog);
        // The status stays 0 unless a quit was posted.
        if (front_end->quit_posted()) exit_code = front_end->quit_code();
        if (!platform::create_event(InstanceEvent, false, false).event)
            platform::debug::output("Invalid Window Handle\n");
    }
    return exit_code;
}
