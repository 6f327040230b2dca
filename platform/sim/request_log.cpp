#include "platform/sim/request_log.h"

#include "sim/hardware_state.h"

namespace platform::sim {

std::string request_log(std::string_view service) {
    auto hw = current_hardware();
    if (!hw) return {};
    HardwareMapping::Lock lock(*hw);
    return request_lines(hw->state().requests, service);
}

void clear_request_log(std::string_view service) {
    auto hw = current_hardware();
    if (!hw) return;
    HardwareMapping::Lock lock(*hw);
    clear_requests(hw->state().requests, service);
}

}  // namespace platform::sim
