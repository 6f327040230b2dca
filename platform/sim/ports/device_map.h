// HKLM\HARDWARE\DEVICEMAP as the OS fills it at start, written when the machine boots: the
// "PARALLEL PORTS" key with one value per parallel port ("\Device\Parallel0" =
// "\DosDevices\LPT1"), absent when the machine has none.
#pragma once

#include "platform/sim/profile.h"
#include "sim/registry/hive.h"

namespace platform::sim {

inline constexpr const char* kParallelPortsKey = "HARDWARE\\DEVICEMAP\\PARALLEL PORTS";

void store_device_map(HiveKey& hklm, const Profile& profile);

}  // namespace platform::sim
