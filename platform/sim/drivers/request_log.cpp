#include "platform/sim/request_log.h"

#include "sim/state/hardware_state.h"

namespace platform::sim {

std::string request_log(std::string_view service) {
    auto hw = current_hardware();
    if (!hw) return {};
    HardwareMapping::Lock lock(*hw);
    return request_lines(hw->state().requests, service);
}

std::vector<DriverRequests> request_logs() {
    std::vector<DriverRequests> logs;
    auto hw = current_hardware();
    if (!hw) return logs;
    HardwareMapping::Lock lock(*hw);
    const RequestRings& rings = hw->state().requests;
    for (const RequestRing& ring : rings.rings)
        if (ring.service[0]) logs.push_back({ring.service, request_lines(rings, ring.service)});
    return logs;
}

void clear_request_log(std::string_view service) {
    auto hw = current_hardware();
    if (!hw) return;
    HardwareMapping::Lock lock(*hw);
    clear_requests(hw->state().requests, service);
}

}  // namespace platform::sim
