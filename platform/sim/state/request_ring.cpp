#include "sim/state/request_ring.h"

#include <algorithm>
#include <cstring>

#include "sim/state/names.h"

namespace platform::sim {
namespace {

constexpr std::size_t kHeaderBytes = 9;
constexpr std::size_t kMaxPart = 4096;  // of a request's input or output, the bytes kept
constexpr char kDigits[] = "0123456789abcdef";

// The ring of `service`, of a const or a writable set alike; null when it has none.
template <class Rings>
auto ring_of(Rings& rings, std::string_view service) -> decltype(&rings.rings[0]) {
    for (auto& r : rings.rings)
        if (r.service[0] && same_name(r.service, service)) return &r;
    return nullptr;
}

void put(RequestRing& ring, std::uint64_t at, const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;  // an empty request part may come with no buffer at all
    std::size_t offset = at % kRequestRingBytes;
    std::size_t first = std::min(size, kRequestRingBytes - offset);
    std::memcpy(ring.bytes + offset, data, first);
    std::memcpy(ring.bytes, data + first, size - first);
}

void get(const RequestRing& ring, std::uint64_t at, std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    std::size_t offset = at % kRequestRingBytes;
    std::size_t first = std::min(size, kRequestRingBytes - offset);
    std::memcpy(data, ring.bytes + offset, first);
    std::memcpy(data + first, ring.bytes, size - first);
}

struct Header {
    std::uint32_t code = 0;
    bool ok = false;
    std::size_t in = 0, out = 0;
    std::size_t size() const { return kHeaderBytes + in + out; }
};

Header header_at(const RequestRing& ring, std::uint64_t at) {
    std::uint8_t b[kHeaderBytes];
    get(ring, at, b, sizeof b);
    Header h;
    h.code = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    h.ok = b[4] != 0;
    h.in = b[5] | b[6] << 8;
    h.out = b[7] | b[8] << 8;
    return h;
}

void append_hex(std::string& out, const RequestRing& ring, std::uint64_t at, std::size_t size) {
    if (size == 0) out += '-';
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t b = ring.bytes[(at + i) % kRequestRingBytes];
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
}

}  // namespace

void append_request(RequestRings& rings, std::string_view service, const Request& request) {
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
        ring->head = ring->tail = 0;
    }
    auto in = request.in.first(std::min(request.in.size(), kMaxPart));
    auto out = request.out.first(std::min(request.out.size(), kMaxPart));
    Header h{request.code, request.ok, in.size(), out.size()};
    while (ring->head + h.size() - ring->tail > kRequestRingBytes)
        ring->tail += header_at(*ring, ring->tail).size();  // the oldest request goes
    const std::uint8_t b[kHeaderBytes] = {
        static_cast<std::uint8_t>(h.code),        static_cast<std::uint8_t>(h.code >> 8),
        static_cast<std::uint8_t>(h.code >> 16),  static_cast<std::uint8_t>(h.code >> 24),
        h.ok ? std::uint8_t{1} : std::uint8_t{0}, static_cast<std::uint8_t>(h.in),
        static_cast<std::uint8_t>(h.in >> 8),     static_cast<std::uint8_t>(h.out),
        static_cast<std::uint8_t>(h.out >> 8)};
    put(*ring, ring->head, b, sizeof b);
    put(*ring, ring->head + kHeaderBytes, in.data(), in.size());
    put(*ring, ring->head + kHeaderBytes + in.size(), out.data(), out.size());
    ring->head += h.size();
    ring->last = ++rings.appends;
}

std::string request_lines(const RequestRings& rings, std::string_view service) {
    const RequestRing* ring = ring_of(rings, service);
    std::string text;
    if (!ring) return text;
    for (std::uint64_t at = ring->tail; at < ring->head;) {
        Header h = header_at(*ring, at);
        text += "0x";
        for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(h.code >> shift) & 0xF];
        text += h.ok ? " ok " : " failed ";
        append_hex(text, *ring, at + kHeaderBytes, h.in);
        text += ' ';
        append_hex(text, *ring, at + kHeaderBytes + h.in, h.out);
        text += '\n';
        at += h.size();
    }
    return text;
}

void clear_requests(RequestRings& rings, std::string_view service) {
    if (RequestRing* ring = ring_of(rings, service)) ring->tail = ring->head;
}

}  // namespace platform::sim
