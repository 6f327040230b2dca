// The host readers over fixture trees of the kernel's files, never the real /sys or /dev/cpu:
// what each machine has, what it lacks, and readings that move as the fixture's driver moves
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "host/host_files.h"
#include "host/host_lacks.h"
#include "host/host_readings.h"
#include "host/host_survey.h"
#include "host/msr_device.h"
#include "host/slowing_evidence.h"
#include "support/host_tree.h"

namespace {

using namespace platform::host;
using kelvo_test::HostTree;

// A fixture tree with the readers over it.
struct Host {
    explicit Host(const std::function<void(HostTree&)>& build) {
        build(tree);
        files = std::make_unique<HostFiles>(tree.root());
        msrs = std::make_unique<MsrDevice>(*files);
        survey = survey_host(*files, *msrs);
    }
    HostReadings read(std::int64_t now_ms) {
        return read_host(*files, *msrs, survey, watches, now_ms);
    }

    HostTree tree;
    std::unique_ptr<HostFiles> files;
    std::unique_ptr<MsrDevice> msrs;
    HostSurvey survey;
    HostWatches watches{};
};

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct Expected {
    const char* machine;
    std::function<void(HostTree&)> build;
    std::size_t cpus;
    SensorKind sensor;
    std::optional<double> host_tjmax_c;
    std::uint32_t tool_tjmax_c;
    FrequencySource frequency;
    std::size_t zones;
    bool msrs_write;
    std::vector<std::string> lacks;  // among the lines
    bool only = false;               // and no other
};

std::vector<Expected> expectations() {
    const std::string no_sensor =
        "temperature: no sensor: no hwmon chip names this core and no package thermal zone";
    return {
        {"notebook",
         kelvo_test::notebook,
         2,
         SensorKind::CoreLabel,
         105.0,
         100,
         FrequencySource::ScalingCurFreq,
         2,
         false,
         {"cpus 0-1 clock modulation: cannot be engaged: the MSR device does not open: No such "
          "file or directory"},
         true},
        {"desktop",
         kelvo_test::desktop,
         4,
         SensorKind::PackageChip,
         95.0,
         100,
         FrequencySource::ScalingCurFreq,
         0,
         false,
         {"cpus 0-3 idle state: no cpuidle states; shown as C0/C1", "battery: none",
          "thermal zones: none in /sys/class/thermal", "fans: none: no hwmon chip shows a fan"}},
        {"cpufreq without zones",
         kelvo_test::cpufreq_without_zones,
         2,
         SensorKind::None,
         std::nullopt,
         100,
         FrequencySource::ScalingCurFreq,
         0,
         false,
         {"cpus 0-1 " + no_sensor, "thermal zones: none in /sys/class/thermal",
          "power source: no mains or battery in /sys/class/power_supply"}},
        {"msr machine",
         kelvo_test::msr_machine,
         2,
         SensorKind::CoreLabel,
         85.0,
         85,
         FrequencySource::PerformanceCounters,
         1,
         true,
         {"fans: none: no hwmon chip shows a fan",
          "ACPI tables: /sys/firmware/acpi/tables/DSDT cannot be read: No such file or "
          "directory; the profile's serve"}},
        {"virtual machine",
         kelvo_test::virtual_machine,
         2,
         SensorKind::None,
         std::nullopt,
         100,
         FrequencySource::CpuinfoMhz,
         0,
         false,
         {"cpus 0-1 " + no_sensor, "cpus 0-1 idle state: no cpuidle states; shown as C0/C1",
          "cpus 0-1 Thermal Monitor: no throttle counts and no readable model-specific "
          "registers; shown as not active",
          "cpus 0-1 throttle reason: cannot be told: no throttle counts, no readable "
          "model-specific registers, no passive trip with a processor cooling device and no "
          "cpufreq scaling_max_freq; reported as unknown",
          "fans: none: no hwmon chip shows a fan",
          "ACPI tables: /sys/firmware/acpi/tables/FACP cannot be read: No such file or "
          "directory; the profile's serve"}},
    };
}

TEST(HostSurvey, WhatEachFixtureHasAndLacks) {
    for (const auto& e : expectations()) {
        SCOPED_TRACE(e.machine);
        Host host(e.build);
        const auto& s = host.survey;
        ASSERT_EQ(s.cpus.size(), e.cpus);
        for (const auto& plan : s.cpus) {
            EXPECT_EQ(plan.sensor.kind, e.sensor);
            EXPECT_EQ(plan.sensor.host_tjmax_c, e.host_tjmax_c);
            EXPECT_EQ(plan.frequency, e.frequency);
            EXPECT_EQ(plan.msr_write_refusal.empty(), e.msrs_write);
        }
        EXPECT_EQ(s.zones.size(), e.zones);
        EXPECT_FALSE(s.model_name.empty());
        const auto lacks = host_lacks(s);
        for (const auto& line : e.lacks) EXPECT_TRUE(has_line(lacks, line)) << line;
        if (e.only) {
            EXPECT_EQ(lacks, e.lacks);
        }
        auto r = host.read(0);
        ASSERT_EQ(r.cpus.size(), e.cpus);
        EXPECT_EQ(r.cpus[0].tool_tjmax_c, e.tool_tjmax_c);
        EXPECT_EQ(r.cpus[0].temp_c.has_value(), e.sensor != SensorKind::None);
        EXPECT_TRUE(r.cpus[0].mhz) << "every fixture shows a frequency somewhere";
    }
}

TEST(HostSurvey, TheNotebooksSensorsZonesPowerAndTables) {
    Host host(kelvo_test::notebook);
    const auto& s = host.survey;
    EXPECT_EQ(s.model_name, "Orvan Mobile 2000 @ 2.00GHz");
    EXPECT_EQ(s.cpus[1].sensor.name, "coretemp Core 1");
    EXPECT_EQ(s.cpus[0].max_mhz, 2000u);
    EXPECT_EQ(s.cpus[0].idle_levels, (std::vector<std::uint32_t>{0, 0, 0, 1, 2}));
    ASSERT_EQ(s.zones.size(), 2u);
    EXPECT_EQ(s.zones[0].type, "acpitz");
    EXPECT_EQ(s.zones[0].passive_c, 90.0);
    EXPECT_EQ(s.zones[0].critical_c, 105.0);
    EXPECT_EQ(s.zones[0].active_c, (std::vector<double>{70.0}));
    ASSERT_TRUE(s.facp.bytes);
    EXPECT_EQ(s.facp.bytes->size(), 276u) << "the host's table as it is, however long";
    ASSERT_TRUE(s.dsdt.bytes);
    EXPECT_EQ(s.dsdt.bytes->substr(0, 4), "DSDT");

    auto r = host.read(0);
    EXPECT_DOUBLE_EQ(r.cpus[0].temp_c.value_or(0), 51.0);
    EXPECT_EQ(r.cpus[0].dts_readout, 49u) << "the tool's 100 minus 51: it shows 51";
    EXPECT_EQ(r.cpus[1].dts_readout, 51u);
    EXPECT_EQ(r.cpus[0].mhz, 1600u);
    ASSERT_EQ(r.fans.size(), 1u);
    EXPECT_EQ(r.fans[0].chip, "thinkpad");
    EXPECT_EQ(r.fans[0].rpm, 2900u);
    ASSERT_EQ(r.zones.size(), 2u);
    EXPECT_DOUBLE_EQ(r.zones[0].temp_c.value_or(0), 48.0);
    EXPECT_TRUE(r.power.has_mains && r.power.mains_online && r.power.has_battery);
    EXPECT_EQ(r.power.battery_percent, 87u);
    EXPECT_EQ(r.power.battery_status, "Charging");
}

TEST(HostReadings, FollowTheDriverAsTimePasses) {
    Host host(kelvo_test::notebook);
    auto& t = host.tree;
    auto r = host.read(0);
    EXPECT_EQ(r.cpus[0].idle_state, 0u);
    EXPECT_FALSE(r.cpus[0].tm_active);

    t.set_hwmon_temp(1, 2, 97.0);  // Core 0 heats past the tool's TjMax minus 3
    t.set_frequency(0, 2000);
    t.enter_idle(1, 3, 40);  // the kernel's C3, the first state past the C1s: shown as C2
    t.enter_idle(1, 1);
    t.throttle(0);
    t.set_fan(2, 1, 4100);
    t.set_zone_temp(0, 66.5);
    r = host.read(300);
    EXPECT_EQ(r.cpus[0].dts_readout, 3u);
    EXPECT_EQ(r.cpus[0].mhz, 2000u);
    EXPECT_TRUE(r.cpus[0].tm_active);
    EXPECT_FALSE(r.cpus[1].tm_active) << "cpu 1's counts did not move";
    EXPECT_EQ(r.cpus[1].idle_state, 1u) << "shown as C2";
    EXPECT_EQ(r.cpus[0].idle_state, 0u);
    EXPECT_EQ(r.fans[0].rpm, 4100u);
    EXPECT_DOUBLE_EQ(r.zones[0].temp_c.value_or(0), 66.5);

    t.enter_idle(1, 4);  // C6: deeper, shown as C3
    t.throttle(1, true);
    r = host.read(900);
    EXPECT_EQ(r.cpus[1].idle_state, 2u);
    EXPECT_TRUE(r.cpus[0].tm_active) << "600 ms after its count moved";
    EXPECT_TRUE(r.cpus[1].tm_active) << "its package count moved";

    r = host.read(1950);
    EXPECT_FALSE(r.cpus[0].tm_active) << "more than a second after";
    EXPECT_FALSE(r.cpus[1].tm_active);
    EXPECT_EQ(r.cpus[1].idle_state, 0u);

    t.set_hwmon_temp(1, 2, 108.0);  // past the host's own TjMax of 105
    r = host.read(2000);
    EXPECT_EQ(r.cpus[0].dts_readout, 0u) << "clamped as the register is";
}

// What tells why a processor is slowed, and what it tells as the driver moves the fixture: a
// zone's passive cooling needs the zone at its passive trip and a processor device of it
// cooling; a cap is scaling_max_freq below the top; the Thermal Monitor tells most.
TEST(HostSlowing, WhatTheNotebookShowsAndWhatItTellsAsTimePasses) {
    Host host(kelvo_test::notebook);
    const auto sources = slowing_sources(host.survey.cpus[0], host.survey);
    EXPECT_TRUE(sources.throttle_counts);
    EXPECT_FALSE(sources.thermal_status) << "no registers";
    EXPECT_TRUE(sources.passive_cooling);
    EXPECT_TRUE(sources.frequency_cap);
    ASSERT_EQ(host.survey.passive.size(), 2u) << "the processor devices, not the fan";
    EXPECT_DOUBLE_EQ(host.survey.passive[1].trip_c, 90.0);
    EXPECT_EQ(slowing_sources_text(sources, host.survey),
              "the thermal_throttle counts; thermal zone 0's passive trip with cooling device 0 "
              "(Processor), 1 (Processor); cpufreq scaling_max_freq");

    using S = HostSlowing;
    struct Step {
        const char* what;
        std::function<void(HostTree&)> drive;
        HostSlowing cpu0, cpu1;
    } steps[] = {
        {"nothing moved", [](HostTree&) {}, S::None, S::None},
        {"the fan cools past the active trip",
         [](HostTree& t) {
             t.set_zone_temp(0, 75.0);
             t.set_cooling_state(2, 1);
         },
         S::None, S::None},
        {"a processor device cools below the passive trip",
         [](HostTree& t) { t.set_cooling_state(0, 2); }, S::None, S::None},
        {"the zone reaches its passive trip", [](HostTree& t) { t.set_zone_temp(0, 90.0); },
         S::PassiveCooling, S::PassiveCooling},
        {"the device lets go", [](HostTree& t) { t.set_cooling_state(0, 0); }, S::None, S::None},
        {"cpu 1 capped", [](HostTree& t) { t.set_max_freq(1, 1200); }, S::None, S::FrequencyCap},
        {"the other device cools beside the cap", [](HostTree& t) { t.set_cooling_state(1, 1); },
         S::PassiveCooling, S::PassiveCooling},
        {"cpu 0's throttle count moves", [](HostTree& t) { t.throttle(0); }, S::ThermalMonitor,
         S::PassiveCooling},
        {"all lets go, the count a second later",
         [](HostTree& t) {
             t.set_cooling_state(1, 0);
             t.set_max_freq(1, 2000);
         },
         S::None, S::None},
    };
    std::int64_t now_ms = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.drive(host.tree);
        auto r = host.read(now_ms += 1100);  // a moved count tells for a second
        EXPECT_EQ(slowing_of(r.cpus[0]), step.cpu0);
        EXPECT_EQ(slowing_of(r.cpus[1]), step.cpu1);
    }
}

// The cap read from the policy that lists the processor where cpuN/cpufreq is not there; a
// binding to no trip, a passive trip served by a fan, and a processor device bound to an active
// trip tell nothing.
TEST(HostSlowing, APolicysCapAndBindingsThatDoNotCount) {
    Host host([](HostTree& t) {
        t.online("0-2");
        for (std::uint32_t c = 0; c < 3; ++c) t.cpu(c, c);
        t.cpufreq_policy(0, "0 1", 2400);
        t.cpufreq_policy(2, "2", 2400);
        t.zone(0, "acpitz", 99.0, {{"passive", 80.0}, {"active", 60.0}});
        t.cooling_device(0, "Processor", 3);
        t.cooling_device(1, "Fan", 1);
        t.cooling_device(2, "Processor", 3);
        t.bind(0, 0, 0, -1);
        t.bind(0, 1, 1, 0);
        t.bind(0, 2, 2, 1);
        for (std::uint32_t d = 0; d < 3; ++d) t.set_cooling_state(d, 1);
    });
    EXPECT_TRUE(host.survey.passive.empty());
    for (const auto& plan : host.survey.cpus)
        EXPECT_EQ(slowing_sources_text(slowing_sources(plan, host.survey), host.survey),
                  "cpufreq scaling_max_freq");
    host.tree.set_policy_max_freq(0, 1800);
    auto r = host.read(0);
    EXPECT_EQ(slowing_of(r.cpus[0]), HostSlowing::FrequencyCap);
    EXPECT_EQ(slowing_of(r.cpus[1]), HostSlowing::FrequencyCap) << "the policy serves cpu 1 too";
    EXPECT_EQ(slowing_of(r.cpus[2]), HostSlowing::None) << "its own policy is at its top";
}

TEST(HostReadings, WatchesKeptApartDoNotEatEachOthersChanges) {
    Host host(kelvo_test::notebook);
    HostWatches other{};
    host.read(0);
    read_host(*host.files, *host.msrs, host.survey, other, 0);
    host.tree.throttle(0);
    EXPECT_TRUE(host.read(100).cpus[0].tm_active);
    EXPECT_TRUE(read_host(*host.files, *host.msrs, host.survey, other, 150).cpus[0].tm_active)
        << "the second reader saw the change the first one took";
}

TEST(HostReadings, PerformanceCountersAndThermalStatusWhereTheRegistersRead) {
    Host host(kelvo_test::msr_machine);
    auto& t = host.tree;
    EXPECT_EQ(host.survey.cpus[0].nominal_mhz, 2000u) << "the nominal ratio of 0xCE";
    auto r = host.read(0);
    EXPECT_EQ(r.cpus[0].mhz, 1600u) << "since the counters started";
    t.run_counters(0, 1'000'000, 1500, 2000);
    r = host.read(100);
    EXPECT_FALSE(r.cpus[0].tm_active);
    EXPECT_EQ(r.cpus[0].clock_modulation, 0u);
    EXPECT_EQ(r.cpus[0].tool_tjmax_c, 85u);
    EXPECT_EQ(r.cpus[0].dts_readout, 25u) << "85 minus 60";
    t.run_counters(0, 1'000'000, 1000, 2000);
    t.msr(0, kMsrThermalStatus, 0x88000001);
    r = host.read(500);
    EXPECT_EQ(r.cpus[0].mhz, 1000u) << "over the last interval, not since start";
    EXPECT_TRUE(r.cpus[0].tm_active) << "the thermal status flag";
    EXPECT_FALSE(r.cpus[1].tm_active);
}

TEST(HostMsr, OnlyClockModulationIsWrittenAndWhatWasThereIsKept) {
    Host host(kelvo_test::msr_machine);
    auto& t = host.tree;
    t.msr(1, kMsrClockModulation, 0x2);  // a value some other tool left there
    EXPECT_FALSE(host.msrs->clock_modulation_found(1));
    auto w = host.msrs->write_clock_modulation(1, 0x18);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(t.msr_value(1, kMsrClockModulation), 0x18u);
    ASSERT_TRUE(host.msrs->write_clock_modulation(1, 0x1A).ok);
    EXPECT_EQ(host.msrs->clock_modulation_found(1), 0x2u) << "the value before the first write";
    EXPECT_EQ(host.msrs->read(1, kMsrClockModulation), 0x1Au);
    EXPECT_EQ(t.msr_value(1, kMsrThermalStatus), 0x88000000u) << "a neighbour stays";
    EXPECT_EQ(t.msr_value(0, kMsrClockModulation), 0u) << "another processor stays";
    EXPECT_FALSE(host.msrs->clock_modulation_found(0));

    Host notebook(kelvo_test::notebook);
    w = notebook.msrs->write_clock_modulation(0, 0x18);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.error, "/dev/cpu/0/msr: No such file or directory");
    EXPECT_FALSE(notebook.read(0).cpus[0].clock_modulation) << "reads answer nothing";
    EXPECT_FALSE(notebook.tree.root().empty() ||
                 std::filesystem::exists(notebook.tree.root() / "dev"))
        << "a failed write makes no device file";
}

TEST(HostFiles, EachFileIsOpenedOnceAndReadAfresh) {
    Host host(kelvo_test::notebook);
    host.read(0);
    const std::size_t open = host.files->open_count();
    EXPECT_GT(open, 10u);
    host.tree.set_hwmon_temp(1, 3, 70.0);
    for (int i = 1; i <= 5; ++i) host.read(i * 100);
    EXPECT_EQ(host.files->open_count(), open) << "no file opened again";
    EXPECT_EQ(host.read(600).cpus[1].dts_readout, 30u)
        << "a value written in place shows at the next read";
}

TEST(HostSurvey, MoreThanThirtyTwoProcessorsSaySo) {
    Host host([](HostTree& t) {
        t.online("0-39");
        for (std::uint32_t c = 0; c < 40; ++c) t.cpu(c, c % 20, static_cast<std::int32_t>(c / 20));
        t.cpuinfo("Orvan Server", std::vector<double>(40, 2400.0));
    });
    EXPECT_EQ(host.survey.cpus.size(), 32u);
    EXPECT_EQ(host.survey.cpus.back().cpu.cpu, 31u);
    EXPECT_EQ(host.survey.cpus.back().cpu.package_id, 1u);
    EXPECT_TRUE(has_line(host_lacks(host.survey), "processors: 40 online; the first 32 serve"));
}

TEST(HostSurvey, OfflineProcessorsAreLeftOut) {
    Host host([](HostTree& t) {
        t.online("0,2-3");
        for (std::uint32_t c = 0; c < 4; ++c) t.cpu(c, c);
    });
    std::vector<std::uint32_t> cpus;
    for (const auto& p : host.survey.cpus) cpus.push_back(p.cpu.cpu);
    EXPECT_EQ(cpus, (std::vector<std::uint32_t>{0, 2, 3}));
    EXPECT_TRUE(has_line(host_lacks(host.survey),
                         "processor brand: no model name in /proc/cpuinfo; the profile's serves"));
}

}  // namespace

namespace {

// The kernel's MSR device is a character device read at the register's number; a stand-in
// file holds the registers apart. /dev/zero stands in for the device here: it reads as zeros at
// any offset, and nothing is written to it.
TEST(HostMsr, TheKernelsDeviceIsToldFromAStandInFile) {
    HostTree t;
    std::filesystem::create_directories(t.root() / "dev/cpu/0");
    std::filesystem::create_symlink("/dev/zero", t.root() / "dev/cpu/0/msr");
    t.msr(1, kMsrClockModulation, 0x12);
    HostFiles files(t.root());
    EXPECT_TRUE(files.is_character_device(msr_path(0)));
    EXPECT_FALSE(files.is_character_device(msr_path(1)));
    EXPECT_FALSE(files.is_character_device(msr_path(2))) << "a processor without one";
    MsrDevice msrs(files);
    EXPECT_EQ(msrs.read(0, kMsrClockModulation), 0u);
    EXPECT_EQ(msrs.read(1, kMsrClockModulation), 0x12u);
    EXPECT_EQ(msrs.read_refusal(0), "");
    EXPECT_EQ(msrs.read_refusal(2), "the MSR device does not open: No such file or directory");
}

}  // namespace
