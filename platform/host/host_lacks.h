// What the host lacks, said once in plain lines at boot and in status: "cpu 0 temperature: no
// sensor: no hwmon chip names this core and no package thermal zone". A lack that every
// processor shares is one line for all of them ("cpus 0-3 ...").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/host_survey.h"

namespace platform::host {

// "cpu 2", "cpus 0-3,6".
std::string cpus_text(const std::vector<std::uint32_t>& cpus);
// Each text `text_of` gives a processor ("" for none) with the processors it holds for, in the
// order the texts first appear: what every processor shares is one entry for all of them.
using CpuGroups = std::vector<std::pair<std::string, std::vector<std::uint32_t>>>;
CpuGroups group_cpus(const HostSurvey& survey,
                     const std::function<std::string(const CpuPlan&)>& text_of);
std::vector<std::string> host_lacks(const HostSurvey& survey);

}  // namespace platform::host
