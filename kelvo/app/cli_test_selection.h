// The console test's choice of levels, cores and order, made in the Workload Test Preferences
// dialog as a user would tick it.
#pragma once

#include <cstddef>
#include <string>

#include "app/cli_options.h"
#include "platform/ui/dialog.h"

struct TestSelection {
    std::string error;      // a level or core the machine does not offer; the dialog was cancelled
    std::size_t cells = 0;  // the levels of one pass
    std::size_t levels = 0, columns = 0;  // cells = levels x columns
    std::string column_names;             // "0, 1, dual"
    std::string level_names;              // "TDP%, 50%": in the level table's order
};

// Ticks the boxes for `options` and presses OK, or Cancel when it asks for what is not offered.
TestSelection SelectTestLevels(platform::ui::Dialog& prefs, const CliOptions& options);
