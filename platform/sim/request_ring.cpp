#include "sim/request_ring.h"

#include <algorithm>
#include <cstring>

#include "sim/names.h"

namespace platform::sim {
namespace {

// The ring of `service`, of a const or a writable set alike; null when it has none.
template <class Rings>
auto ring_of(Rings& rings, std::string_view service) -> decltype(&rings.rings[0]) {
    for (auto& r : rings.rings)
        if (r.service[0] && same_name(r.service, service)) return &r;
    return nullptr;
}

}  // namespace

void append_request(RequestRings& rings, std::string_view service, std::string_view line) {
    RequestRing* ring = ring_of(rings, service);
    if (!ring) {
        ring = &*std::min_element(std::begin(rings.rings), std::end(rings.rings),
                                  [](const RequestRing& a, const RequestRing& b) {
                                      return (a.service[0] ? a.last + 1 : 0) <
                                             (b.service[0] ? b.last + 1 : 0);
                                  });
        std::memset(ring->service, 0, sizeof ring->service);
        std::memcpy(ring->service, service.data(),
                    std::min(service.size(), sizeof ring->service - 1));
        ring->written = 0;
    }
    line = line.substr(0, kRequestRingBytes);
    std::size_t at = ring->written % kRequestRingBytes;
    std::size_t first = std::min(line.size(), kRequestRingBytes - at);
    std::memcpy(ring->bytes + at, line.data(), first);
    std::memcpy(ring->bytes, line.data() + first, line.size() - first);
    ring->written += line.size();
    ring->last = ++rings.appends;
}

std::string request_lines(const RequestRings& rings, std::string_view service) {
    const RequestRing* ring = ring_of(rings, service);
    if (!ring) return {};
    if (ring->written <= kRequestRingBytes) return std::string(ring->bytes, ring->written);
    std::size_t at = ring->written % kRequestRingBytes;
    std::string text(ring->bytes + at, kRequestRingBytes - at);
    text.append(ring->bytes, at);
    // The oldest line was partly overwritten.
    auto end = text.find('\n');
    text.erase(0, end == std::string::npos ? text.size() : end + 1);
    return text;
}

void clear_requests(RequestRings& rings, std::string_view service) {
    if (RequestRing* ring = ring_of(rings, service)) ring->written = 0;
}

}  // namespace platform::sim
