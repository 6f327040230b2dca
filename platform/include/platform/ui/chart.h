// A chart control's contents: what to draw, as plain records that the program builds for the
// control's width in pixels (curves already thinned to what that width can show). The front-end
// asks for a frame whenever the chart's revision moves and it is shown, never per sample.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform::ui {

struct ChartColour {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const ChartColour&) const = default;
};

struct ChartPoint {
    double x = 0;  // milliseconds of the time axis (see ChartFrame)
    double y = 0;
    bool operator==(const ChartPoint&) const = default;
};

enum class ChartAxis { Left, Right };

// A curve is drawn as separate pieces where the readings stopped (between runs).
struct ChartCurve {
    std::string name;  // system text, in the legend
    ChartColour colour;
    ChartAxis axis = ChartAxis::Left;
    bool dashed = false;
    std::vector<std::vector<ChartPoint>> pieces;
};

// A horizontal line across the plot, labelled at its right end.
struct ChartLevel {
    std::string label;
    double y = 0;
    ChartColour colour;
    ChartAxis axis = ChartAxis::Left;
};

// A band over a stretch of time, in one of the lanes above the plot (lane 0 nearest to it), so
// that it hides no curve.
struct ChartSpan {
    double x0 = 0, x1 = 0;
    ChartColour colour;
    int lane = 0;
    std::string label;  // the lane's name, drawn at its left
};

// A vertical line at a moment, labelled above the plot.
struct ChartMarker {
    double x = 0;
    std::string label;
    ChartColour colour;
};

struct ChartRange {
    std::string title;  // system text
    double min = 0, max = 1;
};

struct ChartFrame {
    std::string title;  // system text above the lanes and the plot; none when empty
    // The time axis: milliseconds since midnight of the first day shown, so that its labels
    // are the clock times of the readings (a next day continues past 24:00:00).
    double x_min = 0, x_max = 60000;
    ChartRange left{"", 0, 110}, right{"", 0, 2500};
    std::vector<ChartCurve> curves;
    std::vector<ChartLevel> levels;
    std::vector<ChartSpan> spans;
    int lanes = 0;       // how many span lanes the plot reserves
    int label_rows = 0;  // how many rows of marker labels it reserves above them
    std::vector<ChartMarker> markers;
    std::string note;  // shown in the plot's middle when there is nothing to draw
};

// What the dialog model keeps for a chart control: who builds its frames, and a revision that
// the program moves when there is something new to draw. Thread-safe. New readings may wait a
// while to be drawn when drawing is costly (a front-end gives its redraws a bounded share of
// the GUI thread); what the user asked for is drawn at once.
class PLATFORM_API ChartModel {
public:
    using Builder = std::function<ChartFrame(int width_px)>;
    void set_builder(Builder builder);
    ChartFrame frame(int width_px) const;  // an empty frame without a builder
    void invalidate();                     // something new to draw
    void invalidate_now();                 // something the user asked for: drawn without waiting
    std::uint64_t revision() const;
    std::uint64_t urgent_revision() const;  // the last revision of invalidate_now()

    // Called after every invalidation, on the calling thread, outside the lock.
    void set_observer(std::function<void()> observer);

private:
    void bump(bool urgent);

    mutable std::mutex mutex_;
    Builder builder_;
    std::uint64_t revision_ = 0;
    std::uint64_t urgent_revision_ = 0;
    std::function<void()> observer_;
};

}  // namespace platform::ui
