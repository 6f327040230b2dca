// How a process takes and lets go of the machine whose hardware it maps, and how a boot or a
// power-off claims the machine from its holders.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/sim/machine_holders.h"

namespace platform::sim {

class HardwareMapping;

// This process holds the machine of `mapping` (null: none); a process that uses machines
// unheld, or a state being claimed, records nothing.
void hold_machine(HardwareMapping* mapping);
void release_machine(HardwareMapping* mapping);

// The holders other than this process; with none, the state is claimed: no process takes hold
// of it any more, and the caller may replace or remove it. Called with the machine locked.
std::vector<MachineHolder> claim_machine(const std::filesystem::path& machine);

}  // namespace platform::sim
