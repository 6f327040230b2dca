#include "sim/profile/profile_ranges.h"

#include <cmath>
#include <cstdio>

namespace platform::sim {
namespace {

constexpr double kWord = 0xFFFF;
constexpr double kDword = 0xFFFFFFFF;
constexpr const char* kCelsius = "degrees Celsius";
constexpr const char* kPercent = "percent";

// Whole numbers and numbers; `above` leaves the low end out.
constexpr ProfileRange whole(std::string_view key, double low, double high,
                             std::string_view unit = {}) {
    return {key, low, high, true, false, unit};
}
constexpr ProfileRange number(std::string_view key, double low, double high,
                              std::string_view unit = {}) {
    return {key, low, high, false, false, unit};
}
constexpr ProfileRange above(std::string_view key, double low, double high,
                             std::string_view unit = {}) {
    return {key, low, high, false, true, unit};
}

// Physical bounds where there are any: a notebook's room and its parts, a heat path of a
// real cooler; elsewhere the width of the register or field the number fills.
constexpr ProfileRange kRanges[] = {
    // CPUID fields are 4 bits (type 2), counts what leaves 1 and 4 can say; the sensors and
    // the hardware state hold at most 32 processors.
    whole("processor.family", 0, 15),
    whole("processor.model", 0, 15),
    whole("processor.stepping", 0, 15),
    whole("processor.type", 0, 3),
    whole("processor.count", 1, 32, "logical processors"),
    whole("processor.max_leaf", 0, kDword),
    whole("processor.features_edx", 0, kDword),
    whole("processor.features_ecx", 0, kDword),
    whole("processor.logical_per_package", 0, 255),
    whole("processor.cores_per_package", 1, 64),
    whole("processor.max_mhz", 1, 10000, "MHz"),
    whole("processor.thermal_interrupt", 0, kDword),

    // PCI ids are 16-bit; the processor block sits 0x10 past the I/O base within the 64 KiB
    // port space; the duty field is within the control register's low bytes.
    whole("chipset.vendor_id", 0, kWord),
    whole("chipset.device_id", 0, kWord),
    whole("chipset.pm_base", 0, 0xFFEF),
    whole("chipset.duty_offset", 0, 24),
    whole("chipset.duty_width", 0, 8),
    whole("chipset.pci_device", 0, 31),
    whole("chipset.pci_function", 0, 7),

    whole("acpi.fadt_revision", 2, 3),
    whole("acpi.duty_offset", 0, 24),
    whole("acpi.duty_width", 0, 8),
    whole("acpi.ptc_bit_width", 0, 255),  // byte fields of the register descriptor
    whole("acpi.ptc_bit_offset", 0, 255),

    // A die from a cold store to past any junction limit; the room within what a notebook
    // is specified to run in. Die-to-sink resistances of real packages are tenths to tens of
    // C/W, a die's heat capacity a fraction of a J/C to a few; no notebook part draws more
    // than a few hundred watts.
    number("thermal.idle_c", -40, 150, kCelsius),
    number("thermal.ambient_c", -40, 85, kCelsius),
    number("thermal.r_c_per_w", 0.01, 100, "degrees Celsius per watt"),
    number("thermal.c_j_per_c", 0.01, 1000, "joules per degree Celsius"),
    number("thermal.sink_c_per_w", 0, 100, "degrees Celsius per watt"),
    above("thermal.sink_j_per_c", 0, 1e6, "joules per degree Celsius"),
    number("thermal.spreader_c_per_w", 0.01, 100, "degrees Celsius per watt"),
    above("thermal.spreader_j_per_c", 0, 1e4, "joules per degree Celsius"),
    number("thermal.idle_w", 0, 100, "watts"),
    // A package's idle power in each idle state; its core voltages within what the class runs
    // at; leakage from none to all of a part's power, doubling over a few to tens of degrees.
    number("thermal.idle_c1_w", 0, 100, "watts"),
    number("thermal.idle_c3_w", 0, 100, "watts"),
    number("thermal.idle_c4_w", 0, 100, "watts"),
    above("thermal.top_v", 0, 2, "volts"),
    above("thermal.lowest_v", 0, 2, "volts"),
    number("thermal.leakage_w", 0, 100, "watts"),
    number("thermal.leakage_doubling_c", 5, 100, kCelsius),
    number("thermal.dynamic_w", 0, 500, "watts"),
    // As kelvo-sim boot --acceleration: beyond it a read would model more than the steps
    // bounded per read resolve.
    number("thermal.acceleration", 0.001, 1000, "model seconds per second"),
    number("thermal.tm_hysteresis_c", 0, 50, kCelsius),
    whole("thermal.idle_cstate", 0, 3),  // C1 to C4, as the power manager reports them

    above("fan.levels_c_per_w", 0, 100, "degrees Celsius per watt"),
    number("fan.levels_rpm", 0, 20000, "revolutions per minute"),
    whole("fan.zone", 0, 10),  // at most 11 zones
    number("fan.hysteresis_c", 0, 50, kCelsius),
    number("fan.vent_factor", 1, 100),

    number("event.at_s", 0, 1e7, "seconds"),  // about four months of model time
    number("event.ambient_c", -40, 85, kCelsius),
    number("event.vent_factor", 1, 100),

    // The 9x family keeps major and minor in bytes of the build number's high word, the
    // build in its low word; the extended record's fields are 16-bit.
    whole("os.major", 0, 255),
    whole("os.minor", 0, 255),
    whole("os.build", 0, kWord),
    whole("os.platform_id", 0, 3),  // Win32s, 9x, NT, CE
    whole("os.product_type", 1, 3),
    whole("os.suite_mask", 0, kWord),
    whole("os.service_pack_major", 0, kWord),
    whole("os.service_pack_minor", 0, kWord),

    whole("power.sleep_states", 1, 5),
    whole("power.processor_min_throttle", 1, 100, kPercent),
    whole("power.battery_capacity_mwh", 1000, 1'000'000, "mWh"),
    whole("power.battery_percent", 0, 100, kPercent),
    whole("power.ac.dynamic_throttle", 0, 3),
    whole("power.ac.forced_throttle", 0, 100, kPercent),
    whole("power.ac.min_throttle", 0, 100, kPercent),
    whole("power.ac.fan_throttle_tolerance", 0, 100, kPercent),
    whole("power.dc.dynamic_throttle", 0, 3),
    whole("power.dc.forced_throttle", 0, 100, kPercent),
    whole("power.dc.min_throttle", 0, 100, kPercent),
    whole("power.dc.fan_throttle_tolerance", 0, 100, kPercent),

    // Trip points of 0 or below are ones the zone lacks; none is above what a part survives.
    // TC1 and TC2 past 100 would take every percent of the clock for a degree.
    number("thermal_zone.ambient_c", -40, 85, kCelsius),
    number("thermal_zone.passive_c", -273.15, 200, kCelsius),
    number("thermal_zone.critical_c", -273.15, 200, kCelsius),
    number("thermal_zone.active_c", -273.15, 200, kCelsius),
    whole("thermal_zone.tc1", 0, 100),
    whole("thermal_zone.tc2", 0, 100),
    whole("thermal_zone.processors", 0, kDword),
    whole("thermal_zone.sampling_period", 0, 36000, "tenths of a second"),  // an hour

    whole("port.property_error.friendly_name", 0, kDword),
    whole("port.property_error.description", 0, kDword),
    whole("port.property_error.class_name", 0, kDword),
    whole("port.property_error.class_guid", 0, kDword),
    whole("port.status", 0, kDword),
    whole("port.problem", 0, kDword),
    whole("port.open_error", 0, kDword),
    whole("port.io", 0, kWord),  // the I/O port space
    whole("port.forced_io", 0, kWord),
    whole("port.boot_io", 0, kWord),
};

// "thermal_zone[2].passive_c" is "thermal_zone.passive_c".
std::string without_indices(std::string_view name) {
    std::string key;
    bool inside = false;
    for (char c : name) {
        if (c == '[') inside = true;
        if (!inside) key += c;
        if (c == ']') inside = false;
    }
    return key;
}

// Register words and I/O ports are written in hex.
bool shown_in_hex(const ProfileRange& range) {
    return range.whole && (range.high == kWord || range.high == kDword || range.high == 0xFFEF);
}

}  // namespace

std::span<const ProfileRange> profile_ranges() {
    return kRanges;
}

const ProfileRange* find_profile_range(std::string_view name) {
    std::string key = without_indices(name);
    for (const ProfileRange& range : kRanges)
        if (range.key == key) return &range;
    return nullptr;
}

bool in_range(const ProfileRange& range, double value) {
    bool low = range.above_low ? value > range.low : value >= range.low;
    return low && value <= range.high && (!range.whole || value == std::floor(value));
}

std::string value_words(const ProfileRange& range, double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[40];
    if (shown_in_hex(range) && value >= 0 && value < 0x1p64 && value == std::floor(value))
        std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    else
        std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string range_words(const ProfileRange& range) {
    std::string low = value_words(range, range.low), high = value_words(range, range.high);
    if (range.low == 0) low = "0";
    std::string words;
    if (range.above_low)
        words = "above " + low + ", to " + high;
    else if (range.whole && range.high == range.low + 1)
        words = low + " or " + high;
    else
        words = low + " to " + high;
    if (!range.unit.empty()) words += " " + std::string(range.unit);
    return words;
}

}  // namespace platform::sim
