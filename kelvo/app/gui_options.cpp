#include "app/gui_options.h"

#include <cstdio>
#include <string_view>

#include "platform/metrics_server.h"

namespace {

constexpr const char* Help = R"(kelvo: the processor thermal monitor and stress tool, in its window
Usage: kelvo [OPTIONS] [Qt options]

Options:
  -h,--help       print this help and exit
  --version       print the version and exit
  --machine DIR   the simulated machine to run on (default: $KELVO_MACHINE, else the
                  per-user machine $XDG_STATE_HOME/kelvo/machine or
                  ~/.local/state/kelvo/machine); booted from the default profile when new
  --metrics ADDRESS:PORT
                  serve the readings in the OpenMetrics format at
                  http://ADDRESS:PORT/metrics (127.0.0.1:9464; port 0: a free one, named
                  on standard error); anyone who can reach the port reads them

Qt options: -platform NAME, -style STYLE, -reverse and the others Qt reads (see Qt's
documentation). Anything else is refused with this help and status 2.

Without a display (neither DISPLAY nor WAYLAND_DISPLAY is set) the windows run off screen:
drive them with kelvo-sim ui (kelvo-sim ui list shows them), or run the monitor and the
workload test with kelvo-cli instead. A second kelvo on the same machine brings the first one's
window forward and ends. Help > Contents shows the user guide, kelvo.HLP beside the program.
See also kelvo-cli --help and kelvo-sim --help.
)";

// Qt's own options, which the front-end reads and takes away: those followed by a value (or
// given one with "="), and those that are flags. Qt spells them with one dash or two.
constexpr std::string_view QtValueOptions[] = {"platform",
                                               "platformpluginpath",
                                               "platformtheme",
                                               "plugin",
                                               "qwindowgeometry",
                                               "qwindowicon",
                                               "qwindowtitle",
                                               "session",
                                               "display",
                                               "geometry",
                                               "title",
                                               "icon",
                                               "name",
                                               "style",
                                               "stylesheet",
                                               "qmljsdebugger",
                                               "dialogs",
                                               "fontengine"};
constexpr std::string_view QtFlags[] = {"reverse", "widgetcount", "nograb",
                                        "dograb",  "testability", "sync"};

bool Among(std::string_view name, const auto& names) {
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

// How many arguments from `arg` on belong to a Qt option: 0 when it is none.
int QtOptionLength(std::string_view arg) {
    if (!arg.starts_with("-") || arg == "-" || arg == "--") return 0;
    std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
    bool given = name.find('=') != std::string_view::npos;
    name = name.substr(0, name.find('='));
    if (Among(name, QtValueOptions)) return given ? 1 : 2;
    if (Among(name, QtFlags) && !given) return 1;
    return 0;
}

int Refuse(const std::string& reason) {
    std::fprintf(stderr, "kelvo: %s\n", reason.c_str());
    return 2;
}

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
                o.exit_now = Refuse("--machine needs the machine's directory");
            } else {
                o.machine = arg == "--machine" ? argv[++i] : std::string(arg.substr(10));
                // Empty is a mistake in a script, never a wish for the default machine.
                if (o.machine.empty())
                    o.exit_now =
                        Refuse("--machine needs the machine's directory, not an empty name");
            }
        } else if (arg == "--metrics" || arg.starts_with("--metrics=")) {
            std::string error;
            if (arg == "--metrics" && i + 1 >= argc)
                o.exit_now = Refuse("--metrics needs ADDRESS:PORT");
            else if (o.metrics = arg == "--metrics" ? argv[++i] : std::string(arg.substr(10));
                     !platform::metrics::parse_endpoint(o.metrics, error))
                o.exit_now = Refuse("--metrics: " + error);
        } else if (int length = QtOptionLength(arg); length > 0) {
            for (int k = 0; k < length && i < argc; ++k) o.rest.push_back(argv[i++]);
            --i;
        } else {
            Refuse(std::string(arg.starts_with("-") ? "unknown option " : "unexpected argument ") +
                   std::string(arg));
            std::fputs(Help, stderr);
            o.exit_now = 2;
        }
        if (o.exit_now) break;
    }
    o.rest.push_back(nullptr);
    return o;
}
