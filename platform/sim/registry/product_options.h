// HKLM\SYSTEM\CurrentControlSet\Control\ProductOptions as setup leaves it, written when the
// machine boots: "ProductType" (REG_SZ) names the product ("WINNT", "LANMANNT", "SERVERNT");
// a profile with none (an OS of the 9x family) gives no key.
#pragma once

#include "platform/sim/profile.h"
#include "sim/registry/hive.h"

namespace platform::sim {

inline constexpr const char* kProductOptionsKey =
    "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";

void store_product_options(HiveKey& hklm, const Profile& profile);

}  // namespace platform::sim
