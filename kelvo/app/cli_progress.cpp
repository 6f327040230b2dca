#include "app/cli_progress.h"

#include <algorithm>

std::uint64_t TestPlan::TotalSeconds() const {
    std::uint64_t intervals = levels * columns;
    if (idle_between && intervals > 1) intervals += intervals - 1;
    return intervals * interval_s;
}

std::string DurationText(std::uint64_t seconds) {
    std::uint64_t h = seconds / 3600, min = seconds / 60 % 60, s = seconds % 60;
    if (h)
        return std::to_string(h) + " h " + std::to_string(min) + " min " + std::to_string(s) + " s";
    if (min) return std::to_string(min) + " min " + std::to_string(s) + " s";
    return std::to_string(s) + " s";
}

namespace {

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string PlanText(const TestPlan& plan) {
    std::size_t intervals = plan.levels * plan.columns;
    std::string levels = Count(plan.levels, "level", "levels");
    if (!plan.level_names.empty())
        levels +=
            " (" + plan.level_names + (plan.levels > 1 ? ", in the level table's order" : "") + ")";
    std::string text = "Plan: " + levels + " x " +
                       Count(plan.columns, "processor column", "processor columns") + " (" +
                       plan.column_names + "), " + std::to_string(plan.interval_s) +
                       " s each: " + Count(intervals, "interval", "intervals");
    if (plan.idle_between && intervals > 1)
        text += " and " + Count(intervals - 1, "idle interval", "idle intervals");
    text += ", " + DurationText(plan.TotalSeconds()) +
            (plan.cycle ? " a pass, repeated until stopped" : " in all");
    return text + "; a level that throttles ends the test sooner";
}

std::string ProgressText(const TestPlan& plan, const TestProgress& progress) {
    std::size_t intervals = plan.levels * plan.columns;
    std::uint64_t total = plan.TotalSeconds();
    std::uint64_t pass = total ? progress.elapsed_s % total : 0;
    std::size_t level = std::max<std::size_t>(progress.level, 1);
    if (plan.cycle && intervals) level = (level - 1) % intervals + 1;
    std::string text = "level " + std::to_string(level) + " of " + std::to_string(intervals) +
                       ", " + DurationText(progress.elapsed_s) + " elapsed";
    if (!plan.cycle)
        text += ", about " + DurationText(total - std::min(total, progress.elapsed_s)) + " left";
    else
        text += ", about " + DurationText(total - pass) + " left of this pass";
    if (progress.hottest_c)
        text += ", hottest " + std::to_string(*progress.hottest_c) +
                " \xB0"
                "C";
    return text;
}
