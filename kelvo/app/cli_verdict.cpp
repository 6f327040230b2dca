#include "app/cli_verdict.h"

#include <algorithm>

#include "shared/text_format.h"

namespace {

// A fall of more than this is a throttle, as the test judges the frequency.
constexpr std::uint32_t kFallMhz = 50;

std::string ProcessorText(int processor) {
    return processor < 0 ? "[Processors 0+1]" : FormatText("[Processor %d]", processor);
}

std::string Duration(double wall_s, std::optional<double> model_s) {
    std::string text = FormatText("%.1f s", wall_s);
    if (model_s) text += FormatText(" (model %.1f s)", *model_s);
    return text;
}

}  // namespace

std::string FormatVerdict(const LevelVerdict& v) {
    std::string text = "verdict: " + v.level + " " + ProcessorText(v.processor) +
                       (v.throttled ? " throttled after " : " held for ") +
                       Duration(v.wall_s, v.model_s) + ": highest ";
    text += v.highest_c ? FormatText(
                              "%d\xB0"
                              "C",
                              *v.highest_c)
                        : std::string("unknown");
    text += ", lowest ";
    text += v.lowest_mhz ? FormatText("%u MHz", *v.lowest_mhz) : std::string("unknown");
    if (v.throttled) text += ", " + v.reason;
    return text;
}

std::string FormatFinalVerdict(const std::vector<LevelVerdict>& verdicts) {
    for (const auto& v : verdicts)
        if (v.throttled)
            return "verdict: first throttled at " + v.level + " " + ProcessorText(v.processor);
    return FormatText("verdict: no level throttled (%d held)", static_cast<int>(verdicts.size()));
}

bool VerdictRecorder::Loads(const Running& level, std::size_t cpu) const {
    return level.verdict.processor < 0 || static_cast<std::size_t>(level.verdict.processor) == cpu;
}

void VerdictRecorder::OnReadings(const Readings& r) {
    std::lock_guard hold(lock_);
    if (!level_ || level_->stopped) return;
    Running& l = *level_;
    if (l.peak_mhz.size() < r.processors.size()) {
        l.peak_mhz.resize(r.processors.size(), 0);
        l.low_mhz.resize(r.processors.size(), 0);
    }
    bool slowed = false;
    for (std::size_t i = 0; i < r.processors.size(); ++i) {
        if (!Loads(l, i)) continue;
        const FeedProcessor& p = r.processors[i];
        if (p.dts_c && (!l.verdict.highest_c || *p.dts_c > *l.verdict.highest_c))
            l.verdict.highest_c = p.dts_c;
        // The level's first polls may read the idle speed before its workloads run: the
        // slowest counts from the fastest seen.
        if (p.mhz > l.peak_mhz[i])
            l.peak_mhz[i] = l.low_mhz[i] = p.mhz;
        else
            l.low_mhz[i] = std::min(l.low_mhz[i], p.mhz);
        slowed = slowed || p.thermal_monitor || p.duty != 0 || p.mhz + kFallMhz < l.peak_mhz[i];
    }
    if (slowed && !l.slowed_ms) l.slowed_ms = r.tick_ms;
}

void VerdictRecorder::OnEvent(const FeedEvent& e) {
    std::lock_guard hold(lock_);
    switch (e.kind) {
        case FeedEventKind::LevelStarted:
            Finish();
            level_ = Running{};
            level_->verdict.level = e.label;
            level_->verdict.processor = e.processor;
            level_->start_ms = e.tick_ms;
            level_->start_s = e.machine_s;
            break;
        case FeedEventKind::LevelStopped:
            if (!level_ || level_->stopped) break;
            level_->stopped = true;
            level_->verdict.end_ms = e.tick_ms;
            level_->verdict.wall_s = Seconds(level_->start_ms, e.tick_ms);
            if (level_->start_s && e.machine_s)
                level_->verdict.model_s = *e.machine_s - *level_->start_s;
            break;
        case FeedEventKind::ThrottleFound: {
            if (!level_) break;
            LevelVerdict& v = level_->verdict;
            v.throttled = true;
            ThrottleMechanism why = e.reason.value_or(ThrottleMechanism{});
            v.reason = why.reason;
            // After how long: the wall clock to the first poll that read the level slowed, the
            // machine's clock to the moment the slowing began, where each is known.
            if (level_->slowed_ms) v.wall_s = Seconds(level_->start_ms, *level_->slowed_ms);
            if (level_->start_s && why.machine_s && *why.machine_s >= *level_->start_s)
                v.model_s = *why.machine_s - *level_->start_s;
            Finish();
            break;
        }
        case FeedEventKind::TestStarted:
        case FeedEventKind::TestStopped:
            Finish();
            break;
        default:
            break;
    }
}

std::vector<LevelVerdict> VerdictRecorder::Levels() const {
    std::lock_guard hold(lock_);
    std::vector<LevelVerdict> levels;
    if (first_throttled_) levels.push_back(*first_throttled_);
    levels.insert(levels.end(), done_.begin(), done_.end());
    return levels;
}

double VerdictRecorder::Seconds(std::uint64_t from_ms, std::uint64_t to_ms) {
    return to_ms > from_ms ? static_cast<double>(to_ms - from_ms) / 1000.0 : 0.0;
}

void VerdictRecorder::Finish() {
    if (!level_ || !level_->stopped) {
        level_.reset();  // a level that never stopped has no verdict here
        return;
    }
    Running& l = *level_;
    for (std::size_t i = 0; i < l.low_mhz.size(); ++i)
        if (Loads(l, i) && l.peak_mhz[i] &&
            (!l.verdict.lowest_mhz || l.low_mhz[i] < *l.verdict.lowest_mhz))
            l.verdict.lowest_mhz = l.low_mhz[i];
    done_.push_back(l.verdict);
    level_.reset();
    if (done_.size() <= KeptLevels) return;
    if (done_.front().throttled && !first_throttled_) first_throttled_ = done_.front();
    done_.pop_front();
}
