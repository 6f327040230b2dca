// kelvo: the monitoring program, on the machine named by KELVO_MACHINE (else the user's own).
#include <cstdio>

#include "app/monitor_app.h"
#include "app/shared_state.h"
#include "platform/os.h"
#include "platform/sim/machine.h"
#include "platform/ui/qt_front_end.h"
#include "platform/ui/window_registry.h"
#include "res/resources.h"

int main(int argc, char** argv) {
    // Log-out, Ctrl-C and a closed terminal close the window the way its close box does.
    platform::os::on_terminate_request([] { RequestMainWindowClose(); });
    auto machine = platform::sim::machine_dir();
    if (auto on = platform::sim::power_on(machine); !on.ok) {
        std::fprintf(stderr, "kelvo: %s\n", on.error.c_str());
        return 1;
    }
    ResetSharedState();
    InstallResources();
    platform::ui::QtFrontEnd front_end(argc, argv);
    platform::ui::set_front_end(&front_end);
    platform::ui::start_ui_server();
    int status = RunMonitorApp();
    platform::ui::stop_ui_server();
    platform::ui::set_front_end(nullptr);
    return status;
}
