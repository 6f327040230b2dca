#include "app/gui_options.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr const char* Help = R"(kelvo: the processor thermal monitor and stress tool, in its window
Usage: kelvo [OPTIONS] [Qt options]

Options:
  -h,--help       print this help and exit
  --version       print the version and exit
  --machine DIR   the simulated machine to run on (default: $KELVO_MACHINE, else the
                  per-user machine $XDG_STATE_HOME/kelvo/machine or
                  ~/.local/state/kelvo/machine); booted from the default profile when new

Without a display (neither DISPLAY nor WAYLAND_DISPLAY is set) the windows run off screen:
drive them with kelvo-sim ui (kelvo-sim ui list shows them), or run the monitor and the
workload test with kelvo-cli instead. A second kelvo on the same machine brings the first one's
window forward and ends. Help > Contents shows the user guide, kelvo.HLP beside the program.
See also kelvo-cli --help and kelvo-sim --help.
)";

}  // namespace

GuiOptions ParseGuiOptions(int argc, char** argv) {
    GuiOptions o;
    if (argc > 0) o.rest.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(Help, stdout);
            o.exit_now = 0;
        } else if (arg == "--version") {
            std::printf("kelvo %s\n", KELVO_VERSION);
            o.exit_now = 0;
        } else if (arg == "--machine" || arg.starts_with("--machine=")) {
            if (arg == "--machine" && i + 1 >= argc) {
                std::fputs("kelvo: --machine needs the machine's directory\n", stderr);
                o.exit_now = 2;
            } else {
                o.machine = arg == "--machine" ? argv[++i] : std::string(arg.substr(10));
            }
        } else {
            o.rest.push_back(argv[i]);
        }
        if (o.exit_now) break;
    }
    o.rest.push_back(nullptr);
    return o;
}
