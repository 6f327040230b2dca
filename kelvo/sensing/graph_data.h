// The temperature graph's data: the readings of the monitor and the workload test (live, or
// read back from a CSV log) as curves over time, the spans where a processor was throttled and
// the moments where a workload level started, stopped or throttled. Plain records without the
// window: the views draw from them, the tests read them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sensing/readings_feed.h"

// Times are milliseconds since midnight of the first day of the data, so a next day continues
// past 24 hours.
inline constexpr double kMsPerDay = 86400000.0;
inline constexpr double kKeepAll = std::numeric_limits<double>::infinity();

// A quantity over time at one resolution, in pieces that the drawing does not join (the gaps
// between runs).
struct CurvePoints {
    std::vector<double> x;  // increasing
    std::vector<float> y;
    std::vector<std::size_t> starts;  // where each piece begins in x and y
    double kept_from = -kKeepAll;     // what came before was forgotten at this resolution
};

// A coarser copy of a curve: of each bucket of time only its lowest and its highest reading, in
// the order they came, so that no peak is lost however long ago it was.
struct CoarsePoints : CurvePoints {
    double bucket_ms = 0;
    double bucket = -1;         // the number of the last bucket, still filling
    std::size_t in_bucket = 0;  // its points at the end of x and y: 1 or 2
    double low_x = 0, high_x = 0;
    float low_y = 0, high_y = 0;
};

// The buckets of the coarse copies. A view draws from the coarsest copy whose buckets are no
// wider than a pixel column, so a wide stretch costs no more than a narrow one.
inline constexpr double kCoarseBucketMs[] = {1000.0, 10000.0};
inline constexpr std::size_t kCoarseCount = std::size(kCoarseBucketMs);

// One quantity over time: every reading (of the recent past, when the data keeps only that)
// and the coarse copies.
struct GraphCurve : CurvePoints {
    bool broken = true;  // the next point begins a piece
    std::array<CoarsePoints, kCoarseCount> coarse = [] {
        std::array<CoarsePoints, kCoarseCount> c;
        for (std::size_t i = 0; i < kCoarseCount; ++i) c[i].bucket_ms = kCoarseBucketMs[i];
        return c;
    }();
    float low = std::numeric_limits<float>::infinity();  // of all the points kept
    float high = -std::numeric_limits<float>::infinity();
};

// How long each resolution is kept behind the newest reading; a log keeps all.
struct GraphKeep {
    double every_ms = kKeepAll;
    std::array<double, kCoarseCount> coarse_ms{kKeepAll, kKeepAll};
};

enum class SpanKind { ThermalMonitor, Modulation };

struct GraphSpan {
    SpanKind kind = SpanKind::ThermalMonitor;
    int processor = -1;  // -1: not known for which (a log says only that one was modulated)
    double x0 = 0, x1 = 0;
    bool open = true;  // still growing with the next reading
};

// Scenario: a scripted change to the machine (its fan, the room, its vents, its power) applied.
enum class MarkKind { LevelStarted, LevelStopped, Throttled, LogRun, Scenario };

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
    GraphKeep keep;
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

// A point at `x` (increasing) on the curve and its coarse copies; what has grown older than
// `keep` is dropped at that resolution.
void AddCurvePoint(GraphCurve& curve, double x, double y, const GraphKeep& keep);
