/*
 * Sends result lines to the pane and the debugger trace, and writes the pane's contents to the
 * results file. AppendResult goes through the current run's guard when there is one, then adds to
 * the pane and traces. OutputResults opens the file, settles whether to append or replace, copies
 * the pane line by line and commits last.
 */
#include "app/results.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/main_dlg.h"
#include "platform/debug_output.h"
#include "platform/ui/message_box.h"
#include "shared/app_state.h"
#include "shared/run_guard.h"
#include "shared/settings.h"
#include "shared/text_format.h"

namespace {

constexpr int TraceBufferSize = 576;

// Null while there is no main dialog, so every user tests it before use.
platform::ui::ListBoxModel* ResultsPane() { return g_MainDlg ? g_MainDlg->ResultsList() : nullptr; }

}  // namespace

void AppendResult(unsigned kind, std::string_view text) {
    auto append = [&] {
        // The index of the added line becomes the top index, which scrolls the pane to it. Kinds
        // above 2 skip the pane but are still traced.
        if (auto* pane = ResultsPane(); pane && kind <= 2) pane->set_top_index(pane->add(text));
        TraceMessage(text);
    };
    // A worker's line belongs to its run: none is added once that run was stopped.
    if (RunGuard* run = CurrentRun()) run->Emit(append);
    else append();
}

void TraceMessage(std::string_view text) {
    if (!(ReadFlags(g_Settings.OutputFlags) & DebugTrace)) return;
    char line[TraceBufferSize];
    int n = std::snprintf(line, sizeof line, "%s: %.*s\r\n", "kelvo.exe",
                          static_cast<int>(text.size()), text.data());
    if (n < 0) return;
    // snprintf returns the length it wanted, so a longer line is cut to 575 characters. A text of
    // 600 wants 11 + 600 + 2 = 613 and loses its line end with its tail.
    platform::debug::output(
        std::string_view(line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1));
}

void OutputResults(const ToolSettings* settings) {
    using namespace platform::ui;
    std::string path = FieldText(settings->OutputFile);
    auto opened = platform::files::open_always(path);
    if (!opened.file) {
        message_box({false, ToolCaption, "Unable to Open output file.\r\n", Buttons::Ok, Icon::None});
        return;
    }
    bool append = ReadFlags(settings->OutputFlags) & AppendResults;
    if (opened.already_existed && !append &&
        framework_message_box("Output file already exists.\n\nOverwrite?\n", Buttons::YesNo,
                              Icon::Stop) == Answer::No)
        return;
    // Added before the pane is copied, so this line is itself written to the file.
    AppendResult(2, FormatText("Writing to %s", path.c_str()));
    if (append) opened.file->begin_append();
    else opened.file->begin_replace();
    WriteResults(*opened.file);
    if (!opened.file->commit()) TraceMessage("OutputResults: the results file could not be written");
}

void WriteResults(platform::files::File& file) {
    auto* pane = ResultsPane();
    // Counted once: lines added during the loop are not written, and one that has gone by then
    // yields no text and is skipped.
    std::size_t count = pane ? pane->count() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        auto line = pane->text(i);
        if (!line) {
            TraceMessage("WriteFile Error");
            continue;
        }
        line->append("\r\n");
        file.write(*line);
    }
}

void ClearResults() {
    if (auto* pane = ResultsPane()) pane->reset();
}
