#include "app/results_file.h"

#include <algorithm>
#include <string>

#include "platform/files.h"
#include "platform/ui/list_box.h"
#include "platform/ui/message_box.h"
#include "shared/results_pane.h"
#include "shared/settings.h"
#include "shared/text_format.h"
#include "shared/trace.h"

void OutputResults(const ToolSettings* settings) {
    using namespace platform::ui;
    std::string path = platform::files::system_path(FieldText(settings->OutputFile));
    auto opened = platform::files::open_always(path);
    if (!opened.file) {
        message_box(
            {false, ToolCaption, "Unable to Open output file.\r\n", Buttons::Ok, Icon::None});
        return;
    }
    bool append = ReadFlags(settings->OutputFlags) & AppendResults;
    if (opened.already_existed && !append &&
        framework_message_box("Output file already exists.\n\nOverwrite?\n", Buttons::YesNo,
                              Icon::Stop) == Answer::No)
        return;
    AppendResult(2, FormatText("Writing to %s", path.c_str()));
    if (append)
        opened.file->begin_append();
    else
        opened.file->begin_replace();
    WriteResults(*opened.file);
    if (!opened.file->commit())
        TraceMessage("OutputResults: the results file could not be written");
}

void WriteResults(platform::files::File& file) {
    auto* pane = ResultsPane();
    std::size_t count = pane ? pane->count() : 0;
    // The pane is held for a few thousand lines at a time: lines added meanwhile wait that long.
    constexpr std::size_t kLinesAtATime = 4096;
    for (std::size_t i = 0; i < count; i += kLinesAtATime) {
        std::size_t asked = std::min(kLinesAtATime, count - i);
        std::size_t written = pane->visit(i, asked, [&](std::string_view line) {
            file.write(line);
            file.write("\r\n");
        });
        for (; written < asked; ++written) TraceMessage("WriteFile Error");  // cleared meanwhile
    }
}
