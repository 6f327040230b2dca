// The drivers' request logs: one fixed-size ring of text lines per driver service in the
// machine's shared state, so that logging a request is a copy in memory and the log never grows
// past its ring, however long the machine runs. The newest lines overwrite the oldest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::sim {

inline constexpr std::size_t kRequestRingBytes = 768 * 1024;
inline constexpr std::size_t kMaxRequestRings = 4;

struct RequestRing {
    char service[64];       // the driver's service; empty: a free ring
    std::uint64_t last;     // the machine's count of appends when this ring was last written
    std::uint64_t written;  // bytes ever appended; the ring holds the last kRequestRingBytes
    char bytes[kRequestRingBytes];
};

struct RequestRings {
    std::uint64_t appends;
    RequestRing rings[kMaxRequestRings];
};

// Appends one line to the ring of `service`: its own, else a free one, else the one written
// longest ago, which starts anew.
void append_request(RequestRings& rings, std::string_view service, std::string_view line);

// The whole lines the ring of `service` holds, oldest first; empty when it has none.
std::string request_lines(const RequestRings& rings, std::string_view service);

// Forgets what `service` logged.
void clear_requests(RequestRings& rings, std::string_view service);

}  // namespace platform::sim
