// The drivers' request logs: one ring of fixed size per driver service in the machine's shared
// state, so that logging a request is a copy of its bytes in memory and the log never grows past
// its ring, however long the machine runs. The newest requests overwrite the oldest; the text
// lines are made only when the log is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform::sim {

inline constexpr std::size_t kRequestRingBytes = 512 * 1024;
inline constexpr std::size_t kMaxRequestRings = 4;

// Bytes [tail, head) of the ring (taken modulo its size) hold whole requests, oldest first:
// each the control code (4 bytes), the outcome (1), the lengths of its input and output (2
// each), then those bytes.
struct RequestRing {
    char service[64];    // the driver's service; empty: a free ring
    std::uint64_t last;  // the machine's count of appends when this ring was last written
    std::uint64_t head, tail;
    std::uint8_t bytes[kRequestRingBytes];
};

struct RequestRings {
    std::uint64_t appends;
    RequestRing rings[kMaxRequestRings];
};

struct Request {
    std::uint32_t code;
    bool ok;
    std::span<const std::uint8_t> in, out;
};

// Appends one request to the ring of `service`: its own, else a free one, else the one written
// longest ago, which starts anew.
void append_request(RequestRings& rings, std::string_view service, const Request& request);

// The requests the ring of `service` holds, oldest first, a line each: "0x00222004 ok
// 01000000 05000200", the code, the outcome ("ok" or "failed"), and the bytes that went in and
// came back in hex ("-" for none). Empty when it has none.
std::string request_lines(const RequestRings& rings, std::string_view service);

// Forgets what `service` logged.
void clear_requests(RequestRings& rings, std::string_view service);

}  // namespace platform::sim
