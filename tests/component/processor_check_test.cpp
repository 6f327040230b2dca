// Processor identification and the check of the supported processors, on the shipped profiles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hw/processor_check.h"
#include "hw/workload_select.h"
#include "platform/cpu.h"
#include "res/resource_ids.h"
#include "support/component_fixture.h"

namespace {

using ::testing::Contains;

struct ProfileCase {
    const char* profile;
    std::uint32_t result;
    std::uint32_t signature;
    std::uint32_t dual_core;
    const char* program;  // null: no workload set bound
};

class ProcessorCheck : public kelvo_test::ComponentTest,
                       public ::testing::WithParamInterface<ProfileCase> {
protected:
    void Boot(const char* name) {
        auto profile = platform::sim::load_profile(name);
        ASSERT_TRUE(profile.profile) << profile.error;
        ASSERT_TRUE(platform::sim::boot(machine_.dir(), *profile.profile).ok);
    }
};

TEST_P(ProcessorCheck, ClassifiesTheProfilesProcessor) {
    const ProfileCase& c = GetParam();
    Boot(c.profile);
    g_Settings.OutputFlags |= DebugTrace;
    EXPECT_EQ(PerformProcessorCheck(&g_ProcessorInfo), c.result);
    EXPECT_EQ(g_ProcessorInfo.CPUSignature, c.signature);
    EXPECT_EQ(g_ProcessorInfo.DualCore, c.dual_core);
    SelectWorkloadProgram(&g_ProcessorInfo);
    if (c.program)
        EXPECT_STREQ(g_WorkloadProgram, c.program);
    else
        EXPECT_EQ(g_WorkloadProgram, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ProcessorCheck,
    ::testing::Values(ProfileCase{"default", 0, 0x6E8, 1, "ObrinBurnixVer1p0.exe"},
                      ProfileCase{"dunmar", 0, 0x6F6, 1, "DunmarBurnixVer0p3.exe"},
                      ProfileCase{"single-core", 0, 0x6E8, 0, "ObrinBurnixVer1p0.exe"},
                      ProfileCase{"hyperthreaded", 0, 0x6E8, 1, "ObrinBurnixVer1p0.exe"},
                      ProfileCase{"model13", 226, 0x6D8, 0, nullptr},
                      ProfileCase{"other-vendor", 226, 0, 0, nullptr}),
    [](const auto& info) {
        std::string name = info.param.profile;
        std::erase(name, '-');
        return name;
    });

TEST_F(ProcessorCheck, TheDefaultNotebookIsAMobileSavrinMWithThermalMonitor) {
    g_Settings.OutputFlags |= DebugTrace;
    ASSERT_EQ(PerformProcessorCheck(&g_ProcessorInfo), 0u);
    const ProcessorInfo& p = g_ProcessorInfo;
    EXPECT_EQ(p.IsSavrinM, 1u);
    EXPECT_EQ(p.Mobile, 1u);
    EXPECT_EQ(p.CPUModel, 14u);
    EXPECT_EQ(p.CPUStepping, 8u);
    EXPECT_EQ(p.TC, 1u);
    EXPECT_EQ(p.TM, 1u);
    EXPECT_EQ(p.MultiThreading, 0u);  // the multi-threading test answers 0 on family 6
    EXPECT_STREQ(g_CpuIdInfo.VendorId, "GenuineOrvan");
    EXPECT_EQ(g_CpuIdInfo.Family, 6u);
    EXPECT_EQ(g_CpuIdInfo.ExtendedModel, 0u);
    auto lines = traced();
    EXPECT_THAT(lines, Contains("kelvo.exe: KELVO: CPU VersionInfo: 0x6e8\r\n"));
    EXPECT_THAT(lines,
                Contains("kelvo.exe: KELVO: CPU Info: Family: 0x6; Model: 0xe; Stepping: 0x8\r\n"));
    EXPECT_THAT(lines, Contains("FeatureInfo1 = bfe9fbff,FeatureInfo2 = 2, FeatureInfo3 = 0\n"));
    EXPECT_TRUE(dialog_.visible(IDC_CPU0_CSTATE));
}

TEST_F(ProcessorCheck, AnotherMakerIsRefusedBeforeAnythingIsRead) {
    Boot("other-vendor");
    g_Settings.OutputFlags |= DebugTrace;
    EXPECT_EQ(PerformProcessorCheck(&g_ProcessorInfo), 226u);
    EXPECT_THAT(traced(), Contains("kelvo.exe: QueryProcessor: Incorrect Processor.\r\n"));
    EXPECT_EQ(g_ProcessorInfo.IsSavrinM, 0u);
}

TEST_F(ProcessorCheck, NoRecordIsError87) {
    EXPECT_EQ(PerformProcessorCheck(nullptr), 87u);
}

TEST_F(ProcessorCheck, ModelThirteenIsFilledInThenRefused) {
    Boot("model13");
    EXPECT_EQ(PerformProcessorCheck(&g_ProcessorInfo), 226u);
    EXPECT_EQ(g_ProcessorInfo.IsSavrinM, 1u);
    EXPECT_EQ(g_ProcessorInfo.CPUModel, 13u);
    EXPECT_EQ(g_ProcessorInfo.Mobile, 1u);
}

TEST_F(ProcessorCheck, WithoutCpuidTheProcessorIsRefused) {
    auto profile =
        platform::sim::parse_profile("[processor]\ncpuid_available = false\n", "no-cpuid");
    ASSERT_TRUE(profile.profile);
    ASSERT_TRUE(platform::sim::boot(machine_.dir(), *profile.profile).ok);
    g_Settings.OutputFlags |= DebugTrace;
    CpuIdInfo info;
    EXPECT_EQ(GetCPUInfo(&info), 0);
    EXPECT_EQ(PerformProcessorCheck(&g_ProcessorInfo), 226u);
    EXPECT_THAT(traced(), Contains("kelvo.exe: PerformProcessorCheck: GetCPUInfo() failed.\r\n"));
}

TEST_F(ProcessorCheck, ExtendedFieldsAreReadOnlyForFamilyFifteen) {
    auto profile =
        platform::sim::parse_profile("[processor]\nfamily = 15\nmodel = 2\n", "family15");
    ASSERT_TRUE(profile.profile);
    ASSERT_TRUE(platform::sim::boot(machine_.dir(), *profile.profile).ok);
    CpuIdInfo info;
    ASSERT_EQ(GetCPUInfo(&info), 1);
    EXPECT_EQ(info.Family, 15u);
    EXPECT_EQ(PerformProcessorCheck(&g_ProcessorInfo), 226u);
    EXPECT_EQ(g_ProcessorInfo.IsSavrinM, 0u);
}

TEST_F(ProcessorCheck, TheLogicalCountOfAFamilySixProcessorIsOne) {
    std::uint8_t logical = 9, physical = 9;
    EXPECT_EQ(CountLogicalProcessors(&logical, &physical), 0);
    EXPECT_EQ(logical, 1);
    EXPECT_EQ(physical, 2);
    EXPECT_EQ(MultiThreadingSupported(), 0u);
    EXPECT_EQ(GetLogicalCount(), 1u);
    EXPECT_EQ(GetInitialApicId(), 0xFFu);
}

TEST_F(ProcessorCheck, AMultiThreadedPackageIsCountedByItsApicIds) {
    // A family-15 part passes the multi-threading test; two logical processors per package.
    auto profile = platform::sim::parse_profile("[processor]\nfamily = 15\ncount = 4\n", "mt");
    ASSERT_TRUE(profile.profile);
    ASSERT_TRUE(platform::sim::boot(machine_.dir(), *profile.profile).ok);
    std::uint8_t logical = 0, physical = 0;
    EXPECT_EQ(CountLogicalProcessors(&logical, &physical), 1);
    EXPECT_EQ(logical, 2);
    EXPECT_EQ(physical, 2);  // four processors, two per package
    EXPECT_EQ(platform::cpu::process_affinity_mask(),
              platform::cpu::system_affinity_mask());  // restored

    ASSERT_TRUE(platform::cpu::set_process_affinity_mask(0x1));
    EXPECT_EQ(CountLogicalProcessors(&logical, &physical), 4);  // restricted: cannot tell
    EXPECT_EQ(physical, 0xFF);
    platform::cpu::set_process_affinity_mask(platform::cpu::system_affinity_mask());
}

}  // namespace
