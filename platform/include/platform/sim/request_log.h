// What the machine's drivers were asked: the latest requests of each driver service, one line
// each ("0x00222004 ok 01000000 05000200": the control code, the outcome, the bytes that went in
// and the bytes that came back, in hex, "-" for none). Each driver keeps a ring of fixed size.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace platform::sim {

// The lines the driver of `service` logged on this machine, oldest first.
PLATFORM_API std::string request_log(std::string_view service);

// Every driver's log, in the order the drivers first logged: the service and its lines.
struct DriverRequests {
    std::string service, lines;
};
PLATFORM_API std::vector<DriverRequests> request_logs();

// Forgets what the driver of `service` logged.
PLATFORM_API void clear_request_log(std::string_view service);

}  // namespace platform::sim
