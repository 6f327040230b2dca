// The rules that turn the host's files into the readings of the machine's hardware.
#include <gtest/gtest.h>

#include "host/cooling_devices.h"
#include "host/core_sensors.h"
#include "host/cpuinfo.h"
#include "host/frequency.h"
#include "host/host_lacks.h"
#include "host/idle_states.h"
#include "host/processors.h"
#include "host/recent_change.h"
#include "host/text_fields.h"
#include "host/thermal_zones.h"
#include "host/throttle_counts.h"

namespace {

using namespace platform::host;

TEST(HostText, CpuListsAndNumberedNames) {
    EXPECT_EQ(parse_cpu_list("0-3,8\n"), (std::vector<std::uint32_t>{0, 1, 2, 3, 8}));
    EXPECT_EQ(parse_cpu_list("5,1-2,2"), (std::vector<std::uint32_t>{1, 2, 5}));
    EXPECT_EQ(parse_cpu_list("\n"), std::vector<std::uint32_t>{});
    for (const char* bad : {"3-1", "a", "0-", "1,", "0-4294967295"})
        EXPECT_FALSE(parse_cpu_list(bad)) << bad;
    EXPECT_EQ(numbered("temp12_input", "temp", "_input"), 12u);
    EXPECT_FALSE(numbered("temp_input", "temp", "_input"));
    EXPECT_FALSE(numbered("temp1_label", "temp", "_input"));
    EXPECT_EQ(numbers_of({"hwmon10", "hwmon2", "power", "hwmonX"}, "hwmon"),
              (std::vector<std::uint32_t>{2, 10}));
    EXPECT_EQ(parse_integer(" -42\n"), -42);
    EXPECT_FALSE(parse_integer("42 C"));
}

TEST(HostProcessors, AtMostThirtyTwoTheFirstOnline) {
    std::vector<std::uint32_t> online;
    for (std::uint32_t c = 40; c-- > 0;) online.push_back(c);
    auto first = first_processors(online);
    ASSERT_EQ(first.size(), kMostProcessors);
    EXPECT_EQ(first.front(), 0u);
    EXPECT_EQ(first.back(), 31u);
    EXPECT_EQ(first_processors({4, 2}), (std::vector<std::uint32_t>{2, 4}));
}

TEST(HostTemperature, TheToolsTjMaxAndTheReadoutShowTheHostsTemperature) {
    struct Case {
        std::optional<double> host_tjmax;
        double temp_c;
        std::uint32_t tool_tjmax, readout;
    } cases[] = {
        {105.0, 60.0, 100, 40},         // a 105-degree part: the tool shows 100 - 40 = 60
        {95.0, 60.0, 100, 40},          // a 95-degree part the same
        {100.0, 61.4, 100, 39},         // rounded to the register's whole degrees
        {85.0, 60.0, 85, 25},           // an 85-degree part is flagged as one
        {80.0, 60.0, 85, 25},           // as is one below it
        {std::nullopt, 60.0, 100, 40},  // no TjMax shown: taken as 100
        {105.0, 103.0, 100, 0},         // past the tool's TjMax: the readout cannot go below 0
        {100.0, -40.0, 100, 127},       // far below: clamped to the 7-bit field
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tool_tjmax_c(c.host_tjmax), c.tool_tjmax);
        EXPECT_EQ(dts_readout(tool_tjmax_c(c.host_tjmax), c.temp_c), c.readout)
            << c.temp_c << " at TjMax " << c.host_tjmax.value_or(-1);
    }
    EXPECT_EQ(tjmax_of({1, "Core 0", "", 105.0, 95.0}), 105.0) << "tempN_crit first";
    EXPECT_EQ(tjmax_of({1, "Core 0", "", std::nullopt, 95.0}), 95.0) << "else tempN_max";
    EXPECT_FALSE(tjmax_of({1, "Core 0", "", std::nullopt, std::nullopt}));
}

HwmonChip chip(std::uint32_t number, std::string name, std::vector<std::string> labels) {
    HwmonChip c{number, std::move(name), {}, {}};
    for (std::size_t i = 0; i < labels.size(); ++i)
        c.temps.push_back({static_cast<std::uint32_t>(i + 1), labels[i],
                           "t" + std::to_string(number) + "_" + std::to_string(i + 1), 100.0,
                           std::nullopt});
    return c;
}

TEST(HostTemperature, WhichSensorServesEachCore) {
    const std::vector<HostCpu> two_packages{{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}};
    const std::vector<HostZone> no_zones;
    // Per-core labels in a chip per package: each core its own, by package and core id.
    const std::vector<HwmonChip> per_core{
        chip(0, "acpitz", {""}), chip(1, "coretemp", {"Package id 1", "Core 0", "Core 1"}),
        chip(2, "coretemp", {"Package id 0", "Core 0", "Core 1"})};
    auto s = sensor_for(two_packages[3], two_packages, per_core, no_zones);
    EXPECT_EQ(s.kind, SensorKind::CoreLabel);
    EXPECT_EQ(s.input, "t1_3");
    EXPECT_EQ(s.name, "coretemp Core 1");
    EXPECT_EQ(sensor_for(two_packages[0], two_packages, per_core, no_zones).input, "t2_2");

    // One package temperature serves every core of its package.
    const std::vector<HwmonChip> package_only{chip(0, "k10temp", {"Tccd1", "Tctl"}),
                                              chip(1, "k10temp", {"Tctl"})};
    EXPECT_EQ(chip_packages(package_only, {0, 1}),
              (std::vector<std::optional<std::uint32_t>>{0u, 1u}));
    s = sensor_for(two_packages[1], two_packages, package_only, no_zones);
    EXPECT_EQ(s.kind, SensorKind::PackageChip);
    EXPECT_EQ(s.input, "t0_2") << "Tctl rather than a die sensor";
    EXPECT_EQ(sensor_for(two_packages[2], two_packages, package_only, no_zones).input, "t1_1");

    // A core the labels do not name falls back to its package's temperature.
    const std::vector<HwmonChip> missing_core{chip(0, "coretemp", {"Package id 0", "Core 0"})};
    const std::vector<HostCpu> one{{0, 0, 0}, {1, 4, 0}};
    EXPECT_EQ(sensor_for(one[1], one, missing_core, no_zones).kind, SensorKind::PackageChip);

    // Else a zone of the package, the k-th by number for the k-th package; else nothing.
    std::vector<HostZone> zones(3);
    zones[0] = {7, "x86_pkg_temp", "z7", {}, {}, 102.0};
    zones[1] = {2, "x86_pkg_temp", "z2", {}, {}, std::nullopt};
    zones[2] = {0, "acpitz", "z0", {}, {}, 100.0};
    const std::vector<HwmonChip> unrelated{chip(0, "nvme", {"Composite"})};
    s = sensor_for(two_packages[2], two_packages, unrelated, zones);
    EXPECT_EQ(s.kind, SensorKind::PackageZone);
    EXPECT_EQ(s.input, "z7");
    EXPECT_EQ(s.host_tjmax_c, 102.0);
    EXPECT_EQ(sensor_for(two_packages[0], two_packages, unrelated, zones).input, "z2");
    zones.resize(1);
    zones[0] = {0, "acpitz", "z0", {}, {}, 100.0};
    EXPECT_EQ(sensor_for(two_packages[0], two_packages, unrelated, zones).kind, SensorKind::None)
        << "an ACPI zone is the platform's, not a package's";
}

TEST(HostIdleState, TheKernelsStatesAsTheToolShowsThem) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::uint32_t> levels;
    } cases[] = {
        {{"POLL", "C1", "C1E", "C6", "C8", "C10"}, {0, 0, 0, 1, 2, 2}},
        {{"POLL", "C1_ACPI", "C2_ACPI", "C3_ACPI"}, {0, 0, 1, 2}},
        {{"C1", "C2", "C3"}, {0, 1, 2}},
        {{"POLL", "WFI", "cpu-sleep"}, {0, 0, 1}},  // no C1 by name: the first state is it
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(idle_levels(c.names), c.levels);
}

TEST(HostIdleState, TheDeepestStateEnteredWithinTheLastSecond) {
    const std::vector<std::uint32_t> levels{0, 0, 1, 2};
    IdleWatch watch{};
    using Counts = std::vector<std::optional<std::uint64_t>>;
    EXPECT_EQ(idle_state_now(watch, levels, Counts{5, 5, 5, 5}, 0), 0u) << "first counts seen";
    EXPECT_EQ(idle_state_now(watch, levels, Counts{5, 6, 6, 5}, 100), 1u);
    EXPECT_EQ(idle_state_now(watch, levels, Counts{5, 6, 6, 9}, 200), 2u);
    EXPECT_EQ(idle_state_now(watch, levels, Counts{5, 7, 6, 9}, 1100), 2u) << "C3 900 ms ago";
    EXPECT_EQ(idle_state_now(watch, levels, Counts{5, 7, 6, 9}, 1200), 0u) << "1 s ago: gone";
    EXPECT_EQ(idle_state_now(watch, levels, Counts{5, 7, std::nullopt, 9}, 1300), 0u);
    EXPECT_EQ(idle_state_now(watch, levels, Counts{5, 8, 7, 9}, 1400), 1u)
        << "a count that could not be read does not lose its last value";
}

TEST(HostThermalMonitor, ActiveWhileAThrottleCountMovedWithinTheLastSecond) {
    ThrottleWatch watch{};
    EXPECT_FALSE(throttle_moved(watch, 3, 1, 0)) << "counts from before the machine started";
    EXPECT_TRUE(throttle_moved(watch, 4, 1, 500));
    EXPECT_TRUE(throttle_moved(watch, 4, 2, 1400)) << "the package's count moved as well";
    EXPECT_TRUE(throttle_moved(watch, 4, 2, 2399));
    EXPECT_FALSE(throttle_moved(watch, 4, 2, 2400));
    EXPECT_FALSE(throttle_moved(watch, std::nullopt, std::nullopt, 2500));
    EXPECT_TRUE(throttle_moved(watch, std::nullopt, 3, 2600)) << "a package count alone";
}

TEST(HostFrequency, SourceOrderAndPerformanceCounters) {
    struct Case {
        bool cpufreq, msrs, cpuinfo;
        FrequencySource source;
    } cases[] = {
        {true, true, true, FrequencySource::ScalingCurFreq},
        {false, true, true, FrequencySource::PerformanceCounters},
        {false, false, true, FrequencySource::CpuinfoMhz},
        {false, false, false, FrequencySource::None},
    };
    for (const auto& c : cases) EXPECT_EQ(frequency_source(c.cpufreq, c.msrs, c.cpuinfo), c.source);
    EXPECT_STREQ(frequency_source_name(FrequencySource::ScalingCurFreq),
                 "cpufreq scaling_cur_freq");
    EXPECT_EQ(counters_mhz(std::nullopt, {1500, 2000}, 2000), 1500u)
        << "since the counters started";
    EXPECT_EQ(counters_mhz(CounterSample{1500, 2000}, {3500, 3000}, 2000), 4000u) << "turbo";
    EXPECT_EQ(counters_mhz(CounterSample{~0ull - 99, ~0ull - 199}, {400, 300}, 2000), 2000u)
        << "across a wrap";
    EXPECT_FALSE(counters_mhz(CounterSample{10, 10}, {20, 10}, 2000)) << "MPERF did not move";
    EXPECT_EQ(mhz_of_khz(1599999), 1600u);
}

TEST(HostZones, AcpiFirstThenByNumberAtMostEleven) {
    std::vector<HostZone> zones;
    for (std::uint32_t n = 14; n-- > 0;)
        zones.push_back({n, n == 12 || n == 3 ? "acpitz" : "x86_pkg_temp", "", {}, {}, {}});
    auto shown = zones_shown(zones);
    ASSERT_EQ(shown.size(), kMostZones);
    std::vector<std::uint32_t> numbers;
    for (const auto& z : shown) numbers.push_back(z.number);
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{3, 12, 0, 1, 2, 4, 5, 6, 7, 8, 9}));

    HostZone zone;
    take_trips(zone, {{"critical", 105},
                      {"hot", 100},
                      {"passive", 90},
                      {"passive", 95},
                      {"active", 70},
                      {"active", 60}});
    EXPECT_EQ(zone.critical_c, 105.0);
    EXPECT_EQ(zone.passive_c, 90.0);
    EXPECT_EQ(zone.active_c, (std::vector<double>{70, 60}));
}

TEST(HostCooling, TheDevicesThatSlowProcessors) {
    for (const char* type : {"Processor", "intel_powerclamp", "thermal-cpufreq-0", "cpufreq-cpu4"})
        EXPECT_TRUE(slows_processors(type)) << type;
    for (const char* type : {"Fan", "LCD", "acpi_video0", "thermal-devfreq-0", "processor", ""})
        EXPECT_FALSE(slows_processors(type)) << type;
}

TEST(HostCpuinfo, ModelNameAndMhzPerProcessor) {
    auto entries = parse_cpuinfo(
        "processor\t: 0\nmodel name\t: Orvan Mobile @ 2.00GHz\ncpu MHz\t\t: 1596.382\n\n"
        "processor\t: 1\nmodel name\t: Orvan Mobile @ 2.00GHz\n\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].model_name, "Orvan Mobile @ 2.00GHz");
    EXPECT_DOUBLE_EQ(entries[0].mhz.value_or(0), 1596.382);
    EXPECT_FALSE(entries[1].mhz) << "an architecture that shows no MHz";
    EXPECT_EQ(cpuinfo_of(entries, 1), &entries[1]);
    EXPECT_EQ(cpuinfo_of(entries, 2), nullptr);
}

TEST(HostLacks, ProcessorsSharingALackAreNamedTogether) {
    EXPECT_EQ(cpus_text({0}), "cpu 0");
    EXPECT_EQ(cpus_text({0, 1, 2, 3, 6, 8, 9}), "cpus 0-3,6,8-9");
}

}  // namespace
