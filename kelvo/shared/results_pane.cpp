#include "shared/results_pane.h"

#include "shared/main_window.h"
#include "shared/run_guard.h"
#include "shared/trace.h"

platform::ui::ListBoxModel* ResultsPane() {
    return g_MainDlg ? g_MainDlg->ResultsList() : nullptr;
}

void AppendResult(unsigned kind, std::string_view text) {
    auto append = [&] {
        if (auto* pane = ResultsPane(); pane && kind <= 2) pane->set_top_index(pane->add(text));
        TraceMessage(text);
    };
    // A worker's line belongs to its run: none is added once that run was stopped.
    if (RunGuard* run = CurrentRun())
        run->Emit(append);
    else
        append();
}

void ClearResults() {
    if (auto* pane = ResultsPane()) pane->reset();
}
