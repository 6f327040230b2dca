// fault: make a driver control code, the programs' thread starts, WMI opens or power-information
// calls (of every level, or of one) fail, so that failure paths can be reached by hand.
#include <charconv>
#include <cstdio>
#include <utility>

#include "platform/sim/faults.h"
#include "platform/sim/machine.h"
#include "verbs.h"

namespace kelvo_sim {

namespace {

// Faults are registered with the simulator here and turned back into text for listing. The action
// word picks the path: clear and list are handled first, then the words in kCalls, and anything
// else falls through to the control code path. fault_lines is outside the unnamed namespace
// because status prints the same lines. A negative count stands for a fault without end and is
// shown as "always".
std::string times(std::int32_t remaining) {
    return remaining < 0 ? "always" : std::to_string(remaining);
}

using platform::sim::Call;
// The words serve twice, as the action typed by the user and as the label in the listing, so
// changing one changes both. The order here is the listing order.
constexpr std::pair<Call, const char*> kCalls[] = {
    {Call::ThreadStart, "thread"}, {Call::WmiOpen, "wmi"}, {Call::PowerPolicy, "power"}};

}  // namespace

std::vector<std::string> fault_lines() {
    std::vector<std::string> out;
    char line[96];
    for (const auto& f : platform::sim::ioctl_faults()) {
        std::snprintf(line, sizeof line, "ioctl 0x%08x %s", f.code, times(f.remaining).c_str());
        out.push_back(line);
    }
    // A power fault with 3 left, after 2, at level 5 reads "power 3 after 2 level 5".
    for (auto [call, word] : kCalls)
        if (auto f = platform::sim::call_fault(call))
            out.push_back(std::string(word) + " " + times(f->remaining) + " after " +
                          std::to_string(f->after) +
                          (f->level ? " level " + std::to_string(*f->level) : ""));
    return out;
}

int fault(const std::filesystem::path& machine, const FaultArgs& a) {
    if (!platform::sim::is_booted(machine))
        return fail("no machine in " + machine.string() + " (boot it first)");
    if (!platform::sim::is_powered(machine)) return fail(machine.string() + " is off");
    if (a.action == "clear") {
        platform::sim::clear_faults();
        return 0;
    }
    if (a.action == "list") {
        auto lines = fault_lines();
        if (lines.empty()) std::printf("no faults\n");  // an answer, not a silence to guess at
        for (const auto& line : lines) std::printf("%s\n", line.c_str());
        return 0;
    }
    if (a.count == 0 || a.count < -1) return fail("--count must be at least 1");
    if (a.level && a.action != "power") return fail("--level is for fault power only");
    for (auto [call, word] : kCalls) {
        if (a.action != word) continue;
        if (a.after < 0) return fail("--after must not be negative");
        if (!a.level) {
            platform::sim::inject_call_fault(call, a.count, a.after);
        } else if (!platform::sim::inject_power_level_fault(*a.level, a.count, a.after)) {
            return fail("--level " + std::to_string(*a.level) +
                        " is no power-information level (0, 1, 4, 5, 8, 9, 11, 12, 18, 19, 22)");
        }
        return 0;
    }
    std::string_view digits = a.code;
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
        base = 16;
    }
    std::uint32_t code = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, base);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size())
        return fail("the control code must be a number (decimal or 0x hex): \"" + a.code + "\"");
    if (!platform::sim::inject_ioctl_fault(code, a.count))
        return fail("the machine holds as many faults as it can");
    return 0;
}

}  // namespace kelvo_sim
