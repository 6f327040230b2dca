// A chart drawn to a picture file without a window: the chart control's own drawing, made on
// Qt's off-screen platform when the program has no application of its own, so that a console
// program draws what the graph window draws. The program never sees Qt.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/chart.h"

namespace platform::ui {

enum class PictureFormat { Png, Svg };

struct ChartPicture {
    std::string path;  // the system's path (C:\... on the machine's drive) or a host path
    PictureFormat format = PictureFormat::Png;
    int width = 1200, height = 700;  // pixels
};

// Draws the model's frame for the picture's width and writes it whole (a reader sees no half
// picture). Empty on success, else why not ("No space left on device").
std::string save_chart_picture(std::shared_ptr<ChartModel> model, const ChartPicture& picture);

}  // namespace platform::ui
