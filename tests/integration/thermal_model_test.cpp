// The simulated processors heat under the workload program that really runs on them, engage
// their Thermal Monitor at TjMax, and cool when it ends.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/controls.h"
#include "platform/time.h"
#include "sim/state/le_words.h"
#include "support/kelvo_device.h"
#include "support/program.h"
#include "support/temp_machine.h"
#include "support/until.h"

namespace {

namespace sim = platform::sim;
using kelvo_test::Until;

class ThermalModel : public ::testing::Test {
protected:
    ThermalModel() {
        // A hot notebook, its model running 20 times faster than the clock.
        machine_.boot_text(
            "[thermal]\nidle_c = 40.0\nambient_c = 35.0\nr_c_per_w = 6.0\nc_j_per_c = 0.5\nacceleration = 20.0\n"
            "sink_c_per_w = 0.0\ndynamic_w = 14.0\n",
            "hot");
    }
    sim::ProcessorReadings Cpu(std::uint32_t n) { return sim::processor_readings().at(n); }
    // Waits (bounded) for `condition` on the model.
    kelvo_test::TempMachine machine_;
};

TEST_F(ThermalModel, AnIdleProcessorSettlesNearItsIdleTemperature) {
    EXPECT_TRUE(Until([&] {
        return Cpu(0).temperature_c < 43.0 && Cpu(0).temperature_c > 42.0;
    }));  // 35 + 1.25 W * 6: half the package's 2.5 W in deep sleep (C3)
    EXPECT_EQ(Cpu(0).idle_state, 2u);
    EXPECT_EQ(Cpu(0).mhz, 1000u);
    EXPECT_FALSE(Cpu(0).thermal_monitor_active);
}

TEST_F(ThermalModel, AFullLoadHeatsItsOwnProcessorToTjMaxAndTheThermalMonitorEngages) {
    kelvo_test::Program load(WORKLOAD_PATH, {"KELVO_MACHINE=" + machine_.dir().string()},
                             {"100", "1"});
    ASSERT_TRUE(load.started());
    EXPECT_TRUE(Until([&] { return Cpu(1).load > 0.5; }));
    ASSERT_EQ(Cpu(1).workloads.size(), 1u);
    EXPECT_EQ(Cpu(1).workloads[0], std::to_string(load.pid()) + " (level 100)");
    EXPECT_TRUE(Cpu(0).workloads.empty());
    // It engages as the readout reaches 0 and holds the die there, the clock lowered to the
    // share whose power balances what the die sheds.
    EXPECT_TRUE(Until([&] { return Cpu(1).thermal_monitor_active && Cpu(1).mhz < 2000; }))
        << Cpu(1).temperature_c;
    auto hot = Cpu(1);
    EXPECT_GT(hot.temperature_c, 99.0);
    EXPECT_LE(hot.temperature_c, 100.0);
    EXPECT_EQ(hot.readout, 0u);
    EXPECT_EQ(hot.idle_state, 0u);
    EXPECT_GE(hot.mhz, 250u) << "never below the lowest point at the least duty";
    EXPECT_LT(Cpu(0).temperature_c, 50.0) << "the other processor runs nothing";
    EXPECT_LT(Cpu(0).load, 0.05);

    load.signal(SIGKILL);
    load.wait(5000);
    EXPECT_TRUE(Until([&] { return Cpu(1).temperature_c < 60.0; }));
    EXPECT_FALSE(Cpu(1).thermal_monitor_active);
    EXPECT_EQ(Cpu(1).mhz, 1000u);
}

TEST_F(ThermalModel, AWorkloadCountsFromItsStartEvenWhenNobodyLookedWhileItRan) {
    // Also where its heat follows the host time it got: the first look already sees it.
    for (const char* load_key : {"", "load = \"measured\"\n"}) {
        SCOPED_TRACE(load_key);
        machine_.boot_text(
            "[thermal]\nidle_c = 40.0\nambient_c = 35.0\nr_c_per_w = 6.0\nc_j_per_c = 0.5\n"
            "sink_c_per_w = 0.0\ndynamic_w = 14.0\n"
            "acceleration = 20.0\n" +
                std::string(load_key),
            "hot");
        EXPECT_LT(Cpu(0).load, 0.05);
        kelvo_test::Program load(WORKLOAD_PATH, {"KELVO_MACHINE=" + machine_.dir().string()},
                                 {"100", "0"});
        ASSERT_TRUE(load.started());
        platform::time::sleep_ms(1500);  // unobserved, as between a test's level start and its end
        auto seen = Cpu(0);
        EXPECT_GT(seen.load, 0.05) << "not the idle reading of before";
        EXPECT_EQ(seen.idle_state, 0u);
        EXPECT_GT(seen.temperature_c, 46.0);
    }
}

// Two machines whose workloads share one host CPU (processor 0 of each runs on the same one).
class SharedHostCpu : public ::testing::Test {
protected:
    // A notebook that stays below TjMax under a full load, its model 20 times faster.
    void Boot(const std::string& load_key) {
        for (auto* m : {&a_, &b_}) {
            platform::sim::select_machine(m->dir());
            m->boot_text(
                "[thermal]\nidle_c = 40.0\nambient_c = 35.0\nr_c_per_w = 2.0\nc_j_per_c = 1.5\n"
                "sink_c_per_w = 0.0\ndynamic_w = 14.0\nacceleration = 20.0\n" +
                    load_key,
                "cool");
        }
    }
    std::unique_ptr<kelvo_test::Program> Load(kelvo_test::TempMachine& m) {
        return std::make_unique<kelvo_test::Program>(
            WORKLOAD_PATH, std::vector<std::string>{"KELVO_MACHINE=" + m.dir().string()},
            std::vector<std::string>{"100", "0"});
    }
    sim::ProcessorReadings Cpu0(kelvo_test::TempMachine& m) {
        platform::sim::select_machine(m.dir());
        return sim::processor_readings().at(0);
    }
    kelvo_test::TempMachine a_, b_;
};

TEST_F(SharedHostCpu, EachWorkloadHeatsByItsLevelHoweverLittleOfTheHostItGets) {
    Boot("");
    auto on_a = Load(a_), on_b = Load(b_);
    ASSERT_TRUE(on_a->started() && on_b->started());
    EXPECT_TRUE(Until([&] { return Cpu0(a_).load == 1.0 && Cpu0(b_).load == 1.0; }));
    // Both settle where a full load on a core of its own would take them: 35 C + 2 C/W * 14.7 W,
    // 14 W dynamic and 0.7 W of leakage at 64.5 C.
    auto settled = [&](kelvo_test::TempMachine& m) {
        return std::fabs(Cpu0(m).temperature_c - 64.5) < 0.3;
    };
    EXPECT_TRUE(Until([&] { return settled(a_) && settled(b_); }))
        << Cpu0(a_).temperature_c << " C and " << Cpu0(b_).temperature_c << " C";
    // A stopped workload gives no heat until it goes on.
    on_a->signal(SIGSTOP);
    EXPECT_TRUE(Until([&] { return Cpu0(a_).load == 0.0; }));
    EXPECT_EQ(Cpu0(b_).load, 1.0);
    on_a->signal(SIGCONT);
    EXPECT_TRUE(Until([&] { return Cpu0(a_).load == 1.0; }));
}

TEST_F(SharedHostCpu, AMeasuredLoadIsTheShareOfTheHostEachGot) {
    Boot("load = \"measured\"\n");
    auto on_a = Load(a_), on_b = Load(b_);
    ASSERT_TRUE(on_a->started() && on_b->started());
    EXPECT_TRUE(Until([&] { return Cpu0(a_).load > 0.05 && Cpu0(b_).load > 0.05; }));
    // One host CPU between them: never the two full levels the default would give.
    for (int look = 0; look < 5; ++look) {
        platform::time::sleep_ms(300);
        EXPECT_LT(Cpu0(a_).load + Cpu0(b_).load, 1.5);
    }
}

TEST_F(ThermalModel, APinnedReadingWinsOverTheModel) {
    ASSERT_TRUE(sim::force_reading(0, sim::Reading::Dts, 12));
    ASSERT_TRUE(sim::force_reading(0, sim::Reading::Frequency, 1667));
    auto r = Cpu(0);
    EXPECT_EQ(r.readout, 12u);
    EXPECT_EQ(r.mhz, 1667u);
    EXPECT_EQ(r.forced.size(), 2u);
    sim::clear_forced_readings();
    EXPECT_EQ(Cpu(0).mhz, 1000u);
    EXPECT_FALSE(sim::force_reading(5, sim::Reading::Dts, 1)) << "no such processor";
}

// Half the clock through either mechanism, set through the support driver.
struct Mechanism {
    const char* name;
    std::uint32_t processor_control;  // 1: the processor's own register, 0: the chipset's block
    std::uint32_t
        other_processor_mhz;  // the idle processor: untouched, or modulated with the package
};

void PrintTo(const Mechanism& m, std::ostream* os) {
    *os << m.name;
}

class Modulation : public ::testing::TestWithParam<Mechanism> {
protected:
    Modulation() {
        // A notebook that stays below TjMax under a full load, its model 50 times faster: the
        // temperature follows the load within a tenth of a second. Without leakage the heat per
        // load is the dynamic power's alone.
        machine_.boot_text(
            "[thermal]\nidle_c = 40.0\nambient_c = 35.0\nr_c_per_w = 4.0\nc_j_per_c = 0.5\nacceleration = 50.0\n"
            "sink_c_per_w = 0.0\ndynamic_w = 14.0\nleakage_w = 0.0\n",
            "cool");
        device_ = kelvo_test::start_kelvo_device();
    }
    sim::ProcessorReadings Cpu(std::uint32_t n) { return sim::processor_readings().at(n); }
    // Processor 1 once its temperature no longer moves: it then gives off what its power brings in.
    std::optional<sim::ProcessorReadings> Settled() {
        for (int i = 0; i < 100; ++i) {
            auto before = Cpu(1);
            platform::time::sleep_ms(100);
            auto now = Cpu(1);
            if (std::fabs(now.temperature_c - before.temperature_c) < 0.3 && now.load > 0.2)
                return now;
        }
        return std::nullopt;
    }
    // How far a unit of load heats the core above the room: the host gives the workload a share
    // of the core that changes, the heat per load does not.
    static double HeatPerLoad(const sim::ProcessorReadings& r) {
        return (r.temperature_c - 35.0) / r.load;
    }
    bool HalfTheClock(const Mechanism& m) {
        std::array<std::uint8_t, 68> r{};
        sim::put32(r, 12 + 8, 0x18);         // the processor's register: enabled, four eighths
        sim::put32(r, 12 + 20, 0xFFFFFFE1);  // and its mask
        sim::put32(r, 36 + 0, 0x1010);       // the chipset's block
        sim::put32(r, 36 + 8, 0x18);
        sim::put32(r, 60, m.processor_control);
        sim::put32(r, 64, 1);
        std::uint32_t returned = 0;
        return device_ && device_->io_control(0x222028, r, {}, returned);
    }
    kelvo_test::TempMachine machine_;
    std::unique_ptr<platform::devices::Device> device_;
};

TEST_P(Modulation, HalfTheClockUnderAFullLoadLowersTheMeasuredFrequencyAndCoolsTheCore) {
    kelvo_test::Program load(WORKLOAD_PATH, {"KELVO_MACHINE=" + machine_.dir().string()},
                             {"100", "1"});
    ASSERT_TRUE(load.started());
    auto hot = Settled();
    ASSERT_TRUE(hot);
    EXPECT_EQ(hot->mhz, 2000u) << "the top operating point, below TjMax";
    EXPECT_FALSE(hot->thermal_monitor_active);

    ASSERT_TRUE(HalfTheClock(GetParam()));
    EXPECT_EQ(Cpu(1).mhz, 1000u);
    EXPECT_EQ(Cpu(0).mhz, GetParam().other_processor_mhz);
    // Half the clock, half the dynamic power: the settled core is far cooler for its load.
    std::optional<sim::ProcessorReadings> cool;
    for (int i = 0; i < 20 && !(cool && HeatPerLoad(*cool) < 0.75 * HeatPerLoad(*hot)); ++i)
        cool = Settled();
    ASSERT_TRUE(cool);
    EXPECT_LT(HeatPerLoad(*cool), 0.75 * HeatPerLoad(*hot))
        << hot->temperature_c << " C at load " << hot->load << ", " << cool->temperature_c
        << " C at load " << cool->load;
    EXPECT_EQ(cool->mhz, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, Modulation,
                         ::testing::Values(Mechanism{"Processor", 1, 1000},
                                           Mechanism{"Chipset", 0, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
