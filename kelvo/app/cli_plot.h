// kelvo-cli plot LOG -o FILE.png|.svg: a log drawn as the temperature graph draws it, over its
// whole span, without a window: the curves, TjMax and the trip points, the Thermal Monitor and
// modulation lanes, the level markers, and a title naming the log, the machine and profile where
// it carries them, and the date.
#pragma once

#include <optional>

#include "app/cli_options.h"
#include "platform/ui/chart.h"
#include "platform/ui/chart_picture.h"
#include "sensing/log_reader.h"

// The picture's form from its name's ending (.png, .svg, in any case); none for any other.
std::optional<platform::ui::PictureFormat> PictureFormatOf(const std::string& path);

// The frame a plot draws of a log read back, for a width in pixels.
platform::ui::ChartFrame PlotFrame(const LoadedLog& log, const std::string& log_name, int width_px);

int RunPlot(const CliOptions& options);
