// Where the machine's hardware gets its readings: every reader asks the machine's source, once a
// request, for what it is about to read, and reports what the source says; a pinned reading
// wins over the source.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "platform/cpu.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/power.h"
#include "platform/power_records.h"
#include "platform/services.h"
#include "platform/sim/controls.h"
#include "platform/wmi.h"
#include "posix/atomic_file.h"
#include "sim/state/le_words.h"
#include "sim/state/readings.h"
#include "support/kelvo_device.h"
#include "support/temp_machine.h"

namespace {

namespace sim = platform::sim;

constexpr std::uint32_t kSourceMhz = 1234;

// What the readers asked of the source.
struct Asked {
    std::map<unsigned, int> refreshes;  // by what was asked
    int mhz = 0, thermal_monitor = 0, workloads_changed = 0;
};
Asked g_asked;

const sim::ReadingSource kCounting{
    [](sim::HardwareState&, unsigned what) { ++g_asked.refreshes[what]; },
    [](const sim::HardwareState&, const sim::ProcessorState&) {
        ++g_asked.mhz;
        return kSourceMhz;
    },
    [](const sim::HardwareState&, const sim::ProcessorState&) {
        ++g_asked.thermal_monitor;
        return true;
    },
    [](sim::HardwareState&) { ++g_asked.workloads_changed; },
    [](sim::HardwareState&, sim::ProcessorState& p, std::uint64_t value) {
        p.msr_clock_modulation = value;
        return true;
    },
};

std::map<unsigned, int> Once(unsigned what) {
    return {{what, 1}};
}

// The processor API driver's device, started as its installer would.
std::unique_ptr<platform::devices::Device> StartZelkaDevice() {
    namespace svc = platform::services;
    auto image = platform::files::host_path("C:\\WINDOWS\\System32\\DRIVERS\\Zelka.sys");
    EXPECT_TRUE(platform::posix::write_file_atomically(image, "KELVO-SIM-DRIVER zelka\n"));
    EXPECT_EQ(svc::create_service({"zelka", "zelka", svc::kKernelDriver, svc::kDemandStart,
                                   svc::kErrorNormal, "System32\\DRIVERS\\Zelka.sys", "Base"}),
              0u);
    EXPECT_EQ(svc::start_service("zelka"), 0u);
    std::uint32_t error = 0;
    auto device = platform::devices::open_device("\\\\.\\ZELKA", error);
    EXPECT_TRUE(device) << error;
    return device;
}

class ReadingSource : public kelvo_test::MachineTest {
protected:
    ReadingSource() {
        g_asked = {};
        sim::set_reading_source(&kCounting);
    }
    ~ReadingSource() override { sim::set_reading_source(nullptr); }

    // One request to the processor API driver for processor 0, its 44-byte record in.
    static bool ZelkaRequest(platform::devices::Device& device, std::uint32_t code,
                             std::span<std::uint8_t> out) {
        std::array<std::uint8_t, 44> record{};
        std::uint32_t returned = 0;
        return device.io_control(code, record, out, returned);
    }
};

TEST_F(ReadingSource, TheSupportDriverRefreshesTheProcessorsOnceARequest) {
    auto device = kelvo_test::start_kelvo_device();
    ASSERT_TRUE(device);
    g_asked = {};
    std::uint8_t in[4] = {}, out[4] = {};
    std::uint32_t returned = 0;
    ASSERT_TRUE(device->io_control(0x222038, in, out, returned));  // the DTS readout
    EXPECT_EQ(g_asked.refreshes, Once(sim::kProcessorReadings));
}

TEST_F(ReadingSource, TheProcessorApiDriverReportsTheSourcesFrequencyAndThermalMonitor) {
    auto device = StartZelkaDevice();
    ASSERT_TRUE(device);
    std::array<std::uint8_t, 44> set_up{};
    ASSERT_TRUE(ZelkaRequest(*device, 0x80312004, set_up));
    g_asked = {};
    std::array<std::uint8_t, 4> mhz{};
    ASSERT_TRUE(ZelkaRequest(*device, 0x8031200C, mhz));
    EXPECT_EQ(sim::get32(mhz, 0), kSourceMhz);
    EXPECT_EQ(g_asked.refreshes, Once(sim::kProcessorReadings));
    std::array<std::uint8_t, 16> status{};
    ASSERT_TRUE(ZelkaRequest(*device, 0x80312014, status));
    EXPECT_EQ(status[1], 1) << "active now, as the source says";
    EXPECT_EQ(g_asked.refreshes, (std::map<unsigned, int>{{sim::kProcessorReadings, 2}}));
    EXPECT_EQ(g_asked.mhz, 1);
    EXPECT_EQ(g_asked.thermal_monitor, 1);
}

TEST_F(ReadingSource, APinnedFrequencyWinsOverTheSource) {
    auto device = StartZelkaDevice();
    ASSERT_TRUE(device);
    std::array<std::uint8_t, 44> set_up{};
    ASSERT_TRUE(ZelkaRequest(*device, 0x80312004, set_up));
    ASSERT_TRUE(sim::force_reading(0, sim::Reading::Frequency, 777));
    g_asked = {};
    std::array<std::uint8_t, 4> mhz{};
    ASSERT_TRUE(ZelkaRequest(*device, 0x8031200C, mhz));
    EXPECT_EQ(sim::get32(mhz, 0), 777u);
    EXPECT_EQ(g_asked.mhz, 0);
}

TEST_F(ReadingSource, ThePowerManagerRefreshesWhatEachCallReports) {
    namespace power = platform::power;
    const std::uint32_t count = platform::cpu::processor_count();
    std::vector<std::uint8_t> records(count * power::ProcessorPowerInformationSize);
    ASSERT_EQ(power::call_power_information(power::ProcessorInformation, {}, records),
              power::STATUS_SUCCESS);
    EXPECT_EQ(g_asked.refreshes, Once(sim::kProcessorReadings));
    for (std::uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(
            sim::get32(records, i * power::ProcessorPowerInformationSize + power::PpiCurrentMhz),
            kSourceMhz);
    g_asked = {};
    ASSERT_TRUE(power::get_system_power_status());
    EXPECT_EQ(g_asked.refreshes, Once(sim::kPowerSupplyReadings));
}

TEST_F(ReadingSource, AWmiQueryRefreshesTheZonesOnce) {
    namespace wmi = platform::wmi;
    std::uint32_t error = 0;
    auto block = wmi::open_block(wmi::ThermalZoneTemperatureGuid, error);
    ASSERT_TRUE(block) << error;
    g_asked = {};
    EXPECT_EQ(block->query_all_data().status, wmi::ERROR_SUCCESS);
    EXPECT_EQ(g_asked.refreshes, Once(sim::kZoneReadings));
}

TEST_F(ReadingSource, TheLabsPanelReadsTheSameSource) {
    auto readings = sim::processor_readings();
    ASSERT_FALSE(readings.empty());
    EXPECT_EQ(readings[0].mhz, kSourceMhz);
    EXPECT_TRUE(readings[0].thermal_monitor_active);
    EXPECT_EQ(g_asked.refreshes, Once(sim::kProcessorReadings));
    g_asked = {};
    EXPECT_FALSE(sim::zone_readings().empty());
    EXPECT_EQ(g_asked.refreshes, Once(sim::kZoneReadings));
}

TEST_F(ReadingSource, AChangedPinningIsToldToTheSource) {
    ASSERT_TRUE(platform::cpu::set_process_affinity_mask(platform::cpu::system_affinity_mask()));
    EXPECT_EQ(g_asked.workloads_changed, 2) << "before and after the change is recorded";
}

}  // namespace
