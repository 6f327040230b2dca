// The per-processor records: what the driver needs to measure each processor.
#pragma once

#include <cstdint>

struct PackageCount {
    std::uint8_t Logical;   // the operating system's processor count
    std::uint8_t Physical;  // processor packages
    int Status;             // 0 to 4, as the logical-processor count of the monitoring program
};

// CPUID leaf 0 names the supported processors' maker.
bool IsSupportedVendor();

PackageCount DetectPackages();
std::uint32_t ClassifyProcessor(std::uint32_t* stepping_class);
bool IsMultiprocessorKernel();
std::uint32_t ReadFadtPmTimer();
std::uint32_t ReadProcessorApicId(std::uint32_t processor);
bool InitProcessorRecords();
bool ReleaseProcessorRecords();
