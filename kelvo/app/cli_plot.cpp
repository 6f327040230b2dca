#include "app/cli_plot.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "app/cli_output.h"
#include "app/cli_run.h"
#include "platform/codepage.h"
#include "sensing/graph_frame.h"
#include "sensing/graph_title.h"
#include "sensing/log_formats.h"

namespace {

std::string Given(const std::string& utf8) {
    return platform::utf8_to_cp1252(utf8).value_or(utf8);
}

std::string FileName(const std::string& path) {
    return path.substr(path.find_last_of("\\/") + 1);
}

}  // namespace

std::optional<platform::ui::PictureFormat> PictureFormatOf(const std::string& path) {
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (tail == ".png") return platform::ui::PictureFormat::Png;
    if (tail == ".svg") return platform::ui::PictureFormat::Svg;
    return std::nullopt;
}

platform::ui::ChartFrame PlotFrame(const LoadedLog& log, const std::string& log_name,
                                   int width_px) {
    auto frame = BuildGraphFrame(log.data, WholeLogView(log.data), width_px);
    frame.title = LogGraphTitle(log_name, log);
    return frame;
}

int RunPlot(const CliOptions& o) {
    auto format = PictureFormatOf(o.picture);
    if (!format) {
        CliError("plot: " + Given(o.picture) + ": the picture's name must end in .png or .svg");
        return CliExitBadArguments;
    }
    auto input = CliPath(o.log_input);
    auto output = CliPath(o.picture);
    if (!input || !output) {
        CliError("plot: the code page cannot spell " + Given(!input ? o.log_input : o.picture));
        return CliExitBadArguments;
    }
    std::string refusal;
    auto log = ReadAnyLogFile(*input, {}, &refusal);
    if (!log) {
        CliError("plot: " + Given(o.log_input) + " " + refusal);
        return CliExitRefused;
    }
    if (log->rows == 0) {
        CliError("plot: " + Given(o.log_input) + " holds no log rows");
        return CliExitRefused;
    }
    auto shared = std::make_shared<const LoadedLog>(std::move(*log));
    auto model = std::make_shared<platform::ui::ChartModel>();
    model->set_builder(
        [shared, name = FileName(*input)](int width) { return PlotFrame(*shared, name, width); });
    auto failure = platform::ui::save_chart_picture(
        model, {*output, *format, o.picture_width, o.picture_height});
    if (!failure.empty()) {
        CliError("plot: " + Given(o.picture) + " cannot be written: " + failure);
        return CliExitRefused;
    }
    // The rows that are there are drawn; the ones that are not are counted, not hidden.
    if (shared->skipped > 0)
        CliError("plot: " + std::to_string(shared->skipped) + " lines that are no rows skipped");
    return CliExitOk;
}
