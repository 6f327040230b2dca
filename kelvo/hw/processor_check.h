// Processor identification with CPUID and the check of the supported processors.
#pragma once

#include <cstdint>

struct CpuIdInfo {
    std::uint32_t ProcessorType;
    std::uint32_t Family;
    std::uint32_t Model;
    std::uint32_t Stepping;
    std::uint32_t ExtendedModel;
    std::uint32_t ExtendedFamily;
    std::uint32_t FeatureFlags;
    // CPUID gives the vendor as 12 characters spread over three registers; the thirteenth byte
    // leaves room for a terminating zero.
    char VendorId[13];
};

struct ProcessorInfo {
    // SelectWorkloadProgram tests this first: zero makes it return before it looks at the model.
    std::uint32_t IsSavrinM;
    // Compared as a decimal number by SelectWorkloadProgram: 6 and 15 lead to the Dunmar program,
    // 14 to the Obrin one, and other values choose nothing.
    std::uint32_t CPUModel;
    std::uint32_t CPUStepping;
    std::uint32_t Mobile;
    std::uint32_t Reserved;
    std::uint32_t TC;
    std::uint32_t TM;
    std::uint32_t MultiThreading;
    std::uint32_t DualCore;
    std::uint32_t CPUSignature;
};

extern CpuIdInfo g_CpuIdInfo;
extern ProcessorInfo g_ProcessorInfo;

// Results of PerformProcessorCheck.
inline constexpr std::uint32_t ProcessorSupported = 0;
inline constexpr std::uint32_t ProcessorNoRecord = 87;
inline constexpr std::uint32_t ProcessorNotSupported = 226;

int QueryProcessor();
int GetCPUInfo(CpuIdInfo* info);
std::uint32_t PerformProcessorCheck(ProcessorInfo* info);
std::uint32_t MultiThreadingSupported();
std::uint32_t GetLogicalCount();
std::uint32_t GetInitialApicId();
int CountLogicalProcessors(std::uint8_t* logical, std::uint8_t* physical);  // status 0 to 4
int IsDualCore();
int FrequencyMatches(std::uint32_t a, std::uint32_t b);

void ResetProcessorCheckState();
