// kelvo: the monitoring program, on the machine named by --machine or KELVO_MACHINE (else the
// user's own).
#include <cstdio>

#include "app/gui_options.h"
#include "app/metrics_export.h"
#include "app/monitor_app.h"
#include "app/shared_state.h"
#include "platform/os.h"
#include "platform/sim/machine.h"
#include "platform/ui/open_boxes.h"
#include "platform/ui/qt_front_end.h"
#include "platform/ui/window_registry.h"
#include "res/resources.h"

namespace {

void Note(const std::string& line) {
    if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
}

// Bringing an instance forward that nobody can see would look like nothing happened: the line
// names the instance that runs, and says what became of its window.
int SecondInstance() {
    unsigned window_pid = BringFirstInstanceForward();
    RunningInstance first = FirstInstance();
    if (!first.pid) first.pid = window_pid;
    std::string program = first.program == "kelvo-cli" ? first.program : "kelvo";
    std::string line = "kelvo: " + program + " already runs on this machine" +
                       (first.pid ? " (process " + std::to_string(first.pid) + ")" : "");
    if (program == "kelvo-cli")
        line +=
            "; it has no window to bring forward. End it with Ctrl-C where it runs, or "
            "with kill " +
            (first.pid ? std::to_string(first.pid) : std::string("PID")) + ", to start kelvo";
    else if (window_pid)
        line +=
            "; its window was brought forward. If it runs off screen, drive it with kelvo-sim "
            "ui or end it with kelvo-sim ui command 102 40001 (File > Exit)";
    else
        line +=
            "; its window is not up yet, so nothing was brought forward. Drive it with "
            "kelvo-sim ui or end it with kelvo-sim ui command 102 40001 (File > Exit)";
    Note(line);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    GuiOptions options = ParseGuiOptions(argc, argv);
    if (options.exit_now) return *options.exit_now;
    // Log-out, Ctrl-C and a closed terminal close the window the way its close box does; a
    // box open then (or opening later) gets its most cautious answer, as nobody will click it.
    platform::os::on_terminate_request([] {
        platform::ui::answer_every_box_cautiously();
        RequestMainWindowClose();
    });
    if (!options.machine.empty()) platform::sim::select_machine(options.machine);
    Note(platform::sim::default_machine_note("kelvo"));
    auto machine = platform::sim::machine_dir();
    if (auto on = platform::sim::power_on(machine); !on.ok) {
        std::fprintf(stderr, "kelvo: %s\n", on.error.c_str());
        return 1;
    }
    if (platform::ui::QtFrontEnd::display_missing())
        Note(
            "kelvo: no display (DISPLAY is not set): the windows run off screen; drive them "
            "with kelvo-sim ui, or use kelvo-cli for the monitor and the workload test");
    ResetSharedState();
    InstallResources();
    std::unique_ptr<MetricsExport> metrics;
    if (!options.metrics.empty()) {
        std::string error;
        if (!(metrics = MetricsExport::Start(options.metrics, error))) {
            // The address is taken by the instance that runs: it is brought forward as always.
            if (FirstInstance().pid) return SecondInstance();
            Note("kelvo: --metrics: " + error);
            return 1;
        }
        Note("kelvo: serving the readings at " + metrics->Url());
    }
    int qt_argc = static_cast<int>(options.rest.size()) - 1;
    platform::ui::QtFrontEnd front_end(qt_argc, options.rest.data());
    platform::ui::set_front_end(&front_end);
    platform::ui::start_ui_server();
    int status = RunMonitorApp(SecondInstance);
    metrics.reset();
    platform::ui::stop_ui_server();
    platform::ui::set_front_end(nullptr);
    return status;
}
