// The start-up description of the system: the tool, the processor, the OS with its
// classification, the support driver and the power source.
#pragma once

#include <cstdint>

void ReportToolVersion();
void ReportProcessorName();
std::uint32_t ReportOsVersion();  // the classification code (g_OsCode)
void ReportDriverVersion(std::uint32_t version);
void ReportPowerSource();

void ResetSystemInfoState();  // the power source not yet reported
