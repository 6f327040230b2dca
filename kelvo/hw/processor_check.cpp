#include "hw/processor_check.h"

#include <cstdio>
#include <cstring>

#include "platform/cpu.h"
#include "platform/debug_output.h"
#include "platform/time.h"
#include "res/resource_ids.h"
#include "shared/app_state.h"
#include "shared/main_window.h"
#include "shared/text_format.h"
#include "shared/trace.h"

CpuIdInfo g_CpuIdInfo;
ProcessorInfo g_ProcessorInfo;

namespace {

namespace cpu = platform::cpu;
constexpr const char* SupportedVendor = "GenuineOrvan";

// CPUID spreads the vendor text over EBX, EDX and ECX, in that order: twelve bytes, plus the
// terminator strcmp relies on.
void VendorOf(const cpu::CpuidResult& leaf0, char (&vendor)[13]) {
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    vendor[12] = '\0';
}

bool IsSupportedVendor(const cpu::CpuidResult& leaf0) {
    char vendor[13];
    VendorOf(leaf0, vendor);
    return std::strcmp(vendor, SupportedVendor) == 0;
}

}  // namespace

int QueryProcessor() {
    auto leaf0 = cpu::cpuid(0);
    // EAX of leaf 0 is the highest basic leaf, so leaf 1 is known to exist before anything reads
    // it.
    if (leaf0.eax >= 1 && IsSupportedVendor(leaf0)) return 1;
    TraceMessage("QueryProcessor: Incorrect Processor.");
    return 0;
}

int GetCPUInfo(CpuIdInfo* info) {
    *info = CpuIdInfo{};
    if (!cpu::cpuid_available()) return 0;
    auto leaf0 = cpu::cpuid(0);
    VendorOf(leaf0, info->VendorId);
    if (leaf0.eax < 1) return 0;
    auto leaf1 = cpu::cpuid(1);
    TraceFormat("KELVO: CPU VersionInfo: 0x%x", leaf1.eax);
    info->ProcessorType = (leaf1.eax >> 12) & 0x3;
    info->Family = (leaf1.eax >> 8) & 0xF;
    info->Model = (leaf1.eax >> 4) & 0xF;
    info->Stepping = leaf1.eax & 0xF;
    if (info->Family == 15) {
        info->ExtendedModel = (leaf1.eax >> 16) & 0xF;
        info->ExtendedFamily = (leaf1.eax >> 20) & 0xFF;
    }
    info->FeatureFlags = leaf1.edx;
    return 1;
}

std::uint32_t PerformProcessorCheck(ProcessorInfo* info) {
    if (!info) return ProcessorNoRecord;
    info->IsSavrinM = info->CPUModel = info->TM = info->Mobile = info->Reserved = 0;
    info->TC = info->CPUSignature = info->MultiThreading = info->DualCore = 0;
    if (!QueryProcessor()) return ProcessorNotSupported;
    if (!GetCPUInfo(&g_CpuIdInfo)) {
        TraceMessage("PerformProcessorCheck: GetCPUInfo() failed.");
        return ProcessorNotSupported;
    }
    const CpuIdInfo& id = g_CpuIdInfo;
    info->CPUSignature = id.Family << 8 | id.Model << 4 | id.Stepping;
    info->CPUModel = id.Model;
    info->CPUStepping = id.Stepping;
    TraceFormat("KELVO: CPU Info: Family: 0x%x; Model: 0x%x; Stepping: 0x%x", id.Family, id.Model,
                id.Stepping);
    if (id.Family != 6) return ProcessorNotSupported;
    info->IsSavrinM = 1;
    info->Mobile = 1;
    info->TC = (id.FeatureFlags >> 22) & 1;
    info->TM = (id.FeatureFlags >> 29) & 1;
    std::uint8_t logical = 0, physical = 0;
    if ((id.FeatureFlags & 0x10000000) && CountLogicalProcessors(&logical, &physical) == 1) {
        if (g_MainDlg) {
            g_MainDlg->set_text(IDC_CPU0_CSTATE_LABEL, "");
            g_MainDlg->show(IDC_CPU0_CSTATE, false);
        }
        TraceMessage("PerformProcessorCheck: Multi-threading supported - C-state display disabled");
        info->MultiThreading = 1;
    }
    if (IsDualCore() == 1) info->DualCore = 1;
    TraceFormat(
        "PerformProcessorCheck: IsSavrinM: 0x%x, CPUModel: %d, Mobile: 0x%x, TC: 0x%x, "
        "TM: 0x%x, MultiThreading: 0x%x",
        info->IsSavrinM, static_cast<int>(info->CPUModel), info->Mobile, info->TC, info->TM,
        info->MultiThreading);
    return id.Family == 6 && (id.Model == 14 || id.Model == 15) ? ProcessorSupported
                                                                : ProcessorNotSupported;
}

std::uint32_t MultiThreadingSupported() {
    // The simulated processors raise no exception here; the guard of the OS build has nothing to
    // catch.
    auto leaf0 = cpu::cpuid(0);
    auto leaf1 = cpu::cpuid(1);
    // Family 15 qualifies, and so does a non-zero value in bits 20 to 23.
    bool family = ((leaf1.eax >> 8) & 0xF) == 0xF || ((leaf1.eax >> 20) & 0xF) != 0;
    // The result is the feature bit itself, 0x10000000 or 0, so test it for non-zero rather than
    // for 1.
    return IsSupportedVendor(leaf0) && family ? (leaf1.edx & 0x10000000) : 0;
}

std::uint32_t GetLogicalCount() {
    if (!MultiThreadingSupported()) return 1;
    return (cpu::cpuid(1).ebx >> 16) & 0xFF;
}

std::uint32_t GetInitialApicId() {
    // 0xFF stands for no id. Otherwise the id is that of the processor executing this call, which
    // is why the counting loop changes affinity first.
    if (!MultiThreadingSupported()) return 0xFF;
    return (cpu::cpuid(1).ebx >> 24) & 0xFF;
}

int CountLogicalProcessors(std::uint8_t* logical, std::uint8_t* physical) {
    *physical = 0;
    *logical = 0;
    *physical = static_cast<std::uint8_t>(cpu::processor_count() & 0xFF);
    if (!MultiThreadingSupported()) {
        *logical = 1;
        return 0;
    }
    *logical = static_cast<std::uint8_t>(GetLogicalCount());
    // Leaves before the division by *logical below.
    if (*logical == 0) return 0;
    std::uint8_t mask = 0xFF;
    // Clears enough low bits to hold the sibling number: 2 logical processors give 0xFE, 4 give
    // 0xFC, and 3 also gives 0xFC.
    for (std::uint32_t i = 1; i < *logical; i *= 2) mask = static_cast<std::uint8_t>(mask << 1);
    std::uint64_t process = cpu::process_affinity_mask(), system = cpu::system_affinity_mask();
    // The loop can visit only processors this process may use, so a restricted process gets 4 and
    // a physical count of 0xFF.
    if (process != system) {
        *physical = 0xFF;
        return 4;
    }
    bool in_use = false;
    // The test for 0 ends the loop when the bit is shifted out of the top of a full 64-bit mask.
    for (std::uint64_t bit = 1; bit != 0 && bit <= process; bit <<= 1) {
        if (!(bit & process) || !cpu::set_process_affinity_mask(bit)) continue;
        // Yields the time slice so that the thread can move to the chosen processor before its id
        // is read.
        platform::time::sleep_ms(0);
        // Keeps the sibling bits: with mask 0xFE, id 1 leaves 1 and marks siblings in use, id 2
        // leaves 0.
        if (GetInitialApicId() & ~static_cast<std::uint32_t>(mask)) in_use = true;
    }
    // Undoes the one-processor affinity of the loop; without it the process would stay on the last
    // processor visited.
    cpu::set_process_affinity_mask(process);
    if (*logical == 1) return 2;
    if (in_use) {
        *physical = static_cast<std::uint8_t>(*physical / *logical);
        return 1;
    }
    return 3;
}

int IsDualCore() {
    auto leaf1 = cpu::cpuid(1);
    // The sub-leaf is what leaf 1 left in ECX, not 0.
    auto leaf4 = cpu::cpuid(4, leaf1.ecx);
    std::uint32_t logical = (leaf1.ebx >> 16) & 0xFF, cores = leaf4.eax >> 26;
    char line[128];
    std::snprintf(line, sizeof line, "FeatureInfo1 = %x,FeatureInfo2 = %x, FeatureInfo3 = %x\n",
                  leaf1.edx, logical, cores);
    platform::debug::output(line);
    if (!(leaf1.edx & 0x10000000)) return 0;
    return logical / (cores + 1) > 1 ? 1 : 0;
}

// Symmetrical, with a tolerance of less than 10: 1000 matches 1009 but not 1010.
int FrequencyMatches(std::uint32_t a, std::uint32_t b) {
    if (a == b) return 1;
    if (a < b) return a + 10 > b ? 1 : 0;
    return b + 10 > a ? 1 : 0;
}

void ResetProcessorCheckState() {
    g_CpuIdInfo = {};
    g_ProcessorInfo = {};
}
