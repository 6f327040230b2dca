// What the tool asked a driver, read from the machine's request log rather than guessed from
// traces or from what the tool kept: each request's control code, outcome and bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/request_log.h"

namespace kelvo_test {

// One line of the log: the bytes that went in and came back are in hex, "-" for none.
struct DriverRequest {
    std::uint32_t code = 0;
    std::string outcome, in, out;
};
inline void PrintTo(const DriverRequest& r, std::ostream* os) {
    *os << std::hex << "0x" << r.code << std::dec << ' ' << r.outcome << ' ' << r.in << ' '
        << r.out;
}

// The requests the driver of `service` logged on the selected machine, oldest first.
inline std::vector<DriverRequest> DriverRequests(std::string_view service = "kelvo") {
    std::vector<DriverRequest> requests;
    std::istringstream lines(platform::sim::request_log(service));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string code;
        DriverRequest r;
        fields >> code >> r.outcome >> r.in >> r.out;
        r.code = static_cast<std::uint32_t>(std::stoul(code, nullptr, 16));
        requests.push_back(r);
    }
    return requests;
}

// Those of the requests with the control code `code`.
inline std::vector<DriverRequest> RequestsOf(std::uint32_t code,
                                             std::string_view service = "kelvo") {
    std::vector<DriverRequest> of;
    for (auto& r : DriverRequests(service))
        if (r.code == code) of.push_back(r);
    return of;
}

// 32-bit words as the log spells them: little-endian, in hex.
inline std::string LeWords(std::initializer_list<std::uint32_t> words) {
    std::string hex;
    char byte[3];
    for (std::uint32_t w : words)
        for (int k = 0; k < 4; ++k) {
            std::snprintf(byte, sizeof byte, "%02x", (w >> (8 * k)) & 0xFF);
            hex += byte;
        }
    return hex;
}

}  // namespace kelvo_test
