// How a process takes and lets go of the machine whose hardware it maps, and how a boot or a
// power-off claims the machine from its holders.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/sim/machine_holders.h"

namespace platform::sim {

class HardwareMapping;

// The lock a boot or power-off holds from its look at the holders until the state is replaced
// or removed; holders join and leave under it.
std::filesystem::path machine_lock_file(const std::filesystem::path& machine);

// This process holds the machine `machine` whose state `mapping` is (null: none); a process
// that uses machines unheld, or a state retired meanwhile, records nothing.
void hold_machine(HardwareMapping* mapping, const std::filesystem::path& machine);
void release_machine(HardwareMapping* mapping, const std::filesystem::path& machine);

// The holders other than this process. Called with the machine's lock held: with none, the
// caller may replace or remove the state, and no process takes hold of it meanwhile.
std::vector<MachineHolder> claim_machine(const std::filesystem::path& machine);

}  // namespace platform::sim
