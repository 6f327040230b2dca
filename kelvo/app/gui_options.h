// The window program's own command line. The rest of it (Qt's options, such as -platform) is
// left for the front-end.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct GuiOptions {
    std::string machine;          // --machine DIR; empty: KELVO_MACHINE, else the per-user one
    std::string metrics;          // --metrics ADDRESS:PORT; empty: the readings are not served
    std::optional<int> exit_now;  // --help, --version or a bad argument: end with this status
    std::vector<char*> rest;      // argv[0] and what is not ours, ending in a null pointer
};

// Prints the help, the version or a bad argument's reason itself.
GuiOptions ParseGuiOptions(int argc, char** argv);
