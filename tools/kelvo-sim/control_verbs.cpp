// force, set and play: pin readings, choose the power source, script the surroundings.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "platform/sim/controls.h"
#include "platform/sim/machine.h"
#include "platform/sim/profile.h"
#include "reg_text.h"
#include "verbs.h"

namespace kelvo_sim {
namespace {

// The values a pinned reading takes, in the words of the other numbers' ranges; a value beyond
// them is refused rather than cut down or wrapped into the field that holds it.
struct ForcedRange {
    std::uint32_t high;
    const char* rule;
};

ForcedRange forced_range(platform::sim::Reading reading) {
    using platform::sim::Reading;
    switch (reading) {
        case Reading::Dts:  // the sensor's readout is 7 bits
            return {127, "a whole number of degrees below TjMax from 0 to 127"};
        case Reading::Frequency:  // as high as a profile's processor.max_mhz goes
            return {10000, "a whole number of MHz from 0 to 10000"};
        case Reading::ThermalMonitor:
            return {1, "0 (idle) or 1 (active)"};
        case Reading::Duty:  // the clock modulation register's duty field and enable bit
            return {0x1F, "a clock modulation register value from 0 to 0x1F"};
    }
    return {0, "0"};
}

// A whole number, decimal or 0x hex, within `high`.
std::optional<std::uint32_t> forced_value(const std::string& text, std::uint32_t high) {
    auto value = parse_number(text);
    if (!value || *value > high) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

// Both verbs go through need_powered first, which tells a machine that was not booted from one
// that is off and returns 0 or the non-zero result of fail. The text arguments are then checked
// before the one call that changes the simulated machine, so a refused command leaves it as it
// was.
int need_powered(const std::filesystem::path& machine) {
    if (!platform::sim::is_booted(machine))
        return fail("no machine in " + machine.string() + " (boot it first)");
    if (!platform::sim::is_powered(machine)) return fail(machine.string() + " is off");
    return 0;
}

}  // namespace

int force(const std::filesystem::path& machine, const ForceArgs& a) {
    if (int error = need_powered(machine)) return error;
    if (a.what == "clear") {
        platform::sim::clear_forced_readings();
        return 0;
    }
    auto reading = platform::sim::parse_reading(a.reading);
    if (a.what != "cpu" || !reading)
        return fail("use: force cpu N dts|freq|tm|duty VALUE, or force clear");
    ForcedRange range = forced_range(*reading);
    auto value = forced_value(a.value, range.high);
    if (!value) return fail(a.reading + ": " + a.value + " is not " + range.rule);
    if (!platform::sim::force_reading(a.processor, *reading, static_cast<std::int32_t>(*value)))
        return fail("no processor " + std::to_string(a.processor));
    return 0;
}

int set(const std::filesystem::path& machine, const SetArgs& a) {
    if (int error = need_powered(machine)) return error;
    if (a.what != "ac") return fail("use: set ac on|off|fail");
    // The -1 is only a placeholder: the check below returns for any word that produces it.
    auto power = a.value == "on"     ? platform::sim::AcPower::On
                 : a.value == "off"  ? platform::sim::AcPower::Off
                 : a.value == "fail" ? platform::sim::AcPower::Fail
                                     : static_cast<platform::sim::AcPower>(-1);
    if (a.value != "on" && a.value != "off" && a.value != "fail")
        return fail("use: set ac on|off|fail");
    platform::sim::set_ac_power(power);
    return 0;
}

}  // namespace kelvo_sim

namespace kelvo_sim {

int play(const std::filesystem::path& machine, const std::string& file) {
    if (int error = need_powered(machine)) return error;
    auto text = platform::files::read_host_file(file, platform::sim::kMostProfileBytes);
    if (!text.bytes) return fail(file + " " + text.refusal);
    auto loaded = platform::sim::parse_events(*text.bytes, file);
    if (!loaded.error.empty()) return fail(loaded.error);
    if (!platform::sim::play_events(loaded.events))
        return fail("the machine holds at most 32 events waiting");
    auto cooling = platform::sim::cooling_readings();
    std::printf("%zu events scheduled from model time %.1f s\n", loaded.events.size(),
                cooling ? cooling->model_s : 0.0);
    return 0;
}

}  // namespace kelvo_sim
