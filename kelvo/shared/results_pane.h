// The results pane: the list box IDC_RESULTS of the main window, one line per event the user is
// meant to read, in the order it happened. Each line is traced as well.
#pragma once

#include <string_view>

namespace platform::ui {
class ListBoxModel;
}

// Kinds 0 to 2 add a pane line; every kind is traced. Safe from any thread; a worker thread's
// line is written only while its run is current.
void AppendResult(unsigned kind, std::string_view text);
void ClearResults();

// The pane of the main window registered in the shared state; null while there is none.
platform::ui::ListBoxModel* ResultsPane();
