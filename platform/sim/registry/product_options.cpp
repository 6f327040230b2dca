#include "sim/registry/product_options.h"

namespace platform::sim {

void store_product_options(HiveKey& hklm, const Profile& profile) {
    const std::string& type = profile.os.product_options;
    if (type.empty()) return;
    registry::Bytes text(type.begin(), type.end());
    text.push_back(0);
    hklm.create(kProductOptionsKey)->set("ProductType", {registry::kSz, text});
}

}  // namespace platform::sim
