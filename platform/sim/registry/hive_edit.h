// A change of several steps to a saved hive, and the checks it depends on, made as one: no
// process reads the hive half-changed, nor changes it between the check and the change.
#pragma once

#include <functional>

#include "platform/registry.h"
#include "sim/registry/hive.h"

namespace platform::sim {

// Runs `change` on the latest saved hive of `root` under the hive's lock and saves the hive
// when `change` returns true. False when `change` declined or the hive could not be saved.
bool edit_hive(registry::Root root, const std::function<bool(Hive&)>& change);

}  // namespace platform::sim
