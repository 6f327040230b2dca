// The console program's verdict on a workload test: per level, whether it held or throttled,
// after how long, how hot and how slow its processors got and what slowed them; then the first
// level that throttled. Its own lines, beside the window's summary, which stays as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sensing/readings_feed.h"

struct LevelVerdict {
    std::string level;   // the level's name (system text)
    int processor = -1;  // -1: both processors
    bool throttled = false;
    std::uint64_t end_ms = 0;       // when the level stopped, the machine's monotonic clock
    double wall_s = 0;              // to the throttle seen, or the level's whole time held
    std::optional<double> model_s;  // the same on the machine's own clock
    std::optional<int> highest_c;   // the level's processors' hottest readout
    std::optional<std::uint32_t> lowest_mhz;  // their slowest once they first ran loaded
    std::string reason = "none";              // the mechanism (ThrottleMechanism) when throttled
};

// "verdict: TDP% [Processors 0+1] throttled after 9.1 s (model 174.5 s): highest 100 °C,
// lowest 1000 MHz, Thermal Monitor"; "verdict: 50% [Processor 0] held for 30.0 s (model
// 300.0 s): highest 71 °C, lowest 2000 MHz". System text ("°" is 0xB0).
std::string FormatVerdict(const LevelVerdict& verdict);
// "verdict: first throttled at TDP% [Processors 0+1]"; "verdict: no level throttled (2 held)".
std::string FormatFinalVerdict(const std::vector<LevelVerdict>& verdicts);

// Follows a test's readings and events into its levels' verdicts. Any thread may call it.
class VerdictRecorder {
public:
    void OnReadings(const Readings& readings);
    void OnEvent(const FeedEvent& event);
    // The levels that ended, in their order; a level still running is not among them. A
    // cycling test runs until stopped: the latest KeptLevels are kept, and the first level
    // that throttled before them.
    std::vector<LevelVerdict> Levels() const;
    static constexpr std::size_t KeptLevels = 256;

private:
    struct Running {
        LevelVerdict verdict;
        std::uint64_t start_ms = 0;
        std::optional<double> start_s;
        std::vector<std::uint32_t> peak_mhz;     // per processor, the fastest seen so far
        std::vector<std::uint32_t> low_mhz;      // and the slowest since
        std::optional<std::uint64_t> slowed_ms;  // the first poll that read it slowed
        bool stopped = false;
    };
    bool Loads(const Running& level, std::size_t cpu) const;
    static double Seconds(std::uint64_t from_ms, std::uint64_t to_ms);
    void Finish();  // the level's verdict taken, once it stopped; the caller holds the lock

    mutable std::mutex lock_;
    std::deque<LevelVerdict> done_;
    std::optional<LevelVerdict> first_throttled_;  // once it is no longer among done_
    std::optional<Running> level_;
};
