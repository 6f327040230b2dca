// The temperature graph's data: the readings of the monitor and the workload test (live, or
// read back from a CSV log) as curves over time, the spans where a processor was throttled and
// the moments where a workload level started, stopped or throttled. Plain records without the
// window: the views draw from them, the tests read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sensing/readings_feed.h"

// Times are milliseconds since midnight of the first day of the data, so a next day continues
// past 24 hours.
inline constexpr double kMsPerDay = 86400000.0;

// One quantity over time, in pieces that the drawing does not join (the gaps between runs).
struct GraphCurve {
    std::vector<double> x;  // increasing
    std::vector<float> y;
    std::vector<std::size_t> starts;  // where each piece begins in x and y
    bool broken = true;               // the next point begins a piece
};

enum class SpanKind { ThermalMonitor, Modulation };

struct GraphSpan {
    SpanKind kind = SpanKind::ThermalMonitor;
    int processor = -1;  // -1: not known for which (a log says only that one was modulated)
    double x0 = 0, x1 = 0;
    bool open = true;  // still growing with the next reading
};

enum class MarkKind { LevelStarted, LevelStopped, Throttled, LogRun };

struct GraphMarker {
    double x = 0;
    MarkKind kind = MarkKind::LevelStarted;
    std::string label;  // system text
};

struct GraphZone {
    std::string name;
    GraphCurve temp;
    double passive_c = 0, critical_c = 0;  // the last trip points read; 0 when unset
};

struct GraphData {
    std::vector<GraphCurve> dts, mhz;  // per processor
    std::vector<GraphZone> zones;
    std::vector<GraphSpan> spans;
    std::vector<std::size_t> open_spans;  // indices in `spans` of those still open
    std::vector<GraphMarker> markers;
    int tjmax_c = 0;         // 0 when not known (a log does not say)
    int selected_zone = -1;  // the zone drawn; -1 for none
    std::size_t samples = 0;
    double first_x = 0;  // of the first sample or marker; 0 without one
    double last_x = 0;   // of the last sample
};

// One poll at time `x`: a point on every curve it has a value for, spans grown or ended.
void AddReadings(GraphData& data, double x, const Readings& readings);
void AddMarker(GraphData& data, double x, MarkKind kind, std::string label);
// Grows the open span of `kind` for `processor` to `x` or opens one; `on` false ends it there.
void TrackSpan(GraphData& data, SpanKind kind, int processor, double x, bool on);
// The readings stopped (a run ended, a log's next run): no curve joins across, spans end.
void BreakCurves(GraphData& data);
// Drops what lies before `x`, to bound what a long session keeps.
void ForgetBefore(GraphData& data, double x);
