// What the host lacks, said once in plain lines at boot and in status: "cpu 0 temperature: no
// sensor: no hwmon chip names this core and no package thermal zone". A lack that every
// processor shares is one line for all of them ("cpus 0-3 ...").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_survey.h"

namespace platform::host {

// "cpu 2", "cpus 0-3,6".
std::string cpus_text(const std::vector<std::uint32_t>& cpus);
std::vector<std::string> host_lacks(const HostSurvey& survey);

}  // namespace platform::host
