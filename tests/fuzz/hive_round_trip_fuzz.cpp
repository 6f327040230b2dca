// Any bytes read as a hive, written and read again: the second reading finds no damage and
// gives back exactly what the first one kept, and the text written from it is the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/registry/hive.h"

namespace {

using platform::sim::HiveKey;

bool same_values(const HiveKey& a, const HiveKey& b) {
    if (a.values().size() != b.values().size()) return false;
    for (std::size_t i = 0; i < a.values().size(); ++i) {
        const auto& [name_a, va] = a.values()[i];
        const auto& [name_b, vb] = b.values()[i];
        if (name_a != name_b || va.type != vb.type || va.data != vb.data) return false;
    }
    return true;
}

// Key by key without recursion, as deep as the hive goes.
bool same_keys(const HiveKey& a, const HiveKey& b) {
    std::vector<std::pair<const HiveKey*, const HiveKey*>> pending{{&a, &b}};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (x->name != y->name || !same_values(*x, *y) || x->subkeys.size() != y->subkeys.size())
            return false;
        for (auto ix = x->subkeys.begin(), iy = y->subkeys.begin(); ix != x->subkeys.end();
             ++ix, ++iy) {
            if (ix->first != iy->first) return false;
            pending.emplace_back(ix->second.get(), iy->second.get());
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto first = platform::sim::parse_hive(text, "HKEY_CURRENT_USER");
    std::string written = platform::sim::serialize_hive(first.hive);
    auto second = platform::sim::parse_hive(written, "HKEY_CURRENT_USER");
    if (!second.errors.empty()) std::abort();
    if (!same_keys(first.hive.root, second.hive.root)) std::abort();
    if (platform::sim::serialize_hive(second.hive) != written) std::abort();
    return 0;
}
