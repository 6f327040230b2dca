// The report of every power-management setting the OS exposes (Show All OSPM Settings).
#pragma once

#include <cstdint>
#include <string>

void ShowAllOspmSettings();

// "%s: %s EventsCodes:%s Flags:%s" of one power action policy.
struct PowerActionPolicy {
    std::uint32_t Action, Flags, EventCode;
};
void ReportActionPolicy(const std::string& label, const PowerActionPolicy& policy);
std::string ActionPolicyLine(const std::string& label, const PowerActionPolicy& policy);

const char* PowerActionName(std::uint32_t action);
const char* SystemPowerStateName(std::uint32_t state);
const char* DynamicThrottleName(std::uint32_t value);  // "[Unknown]" below system code 16
