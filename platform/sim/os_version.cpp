#include "platform/os.h"
#include "sim/hardware_state.h"

namespace platform::os {

OsVersion version() {
    auto hw = sim::current_hardware();
    if (!hw) return {};
    sim::HardwareMapping::Lock lock(*hw);
    const auto& os = hw->state().os;
    return {os.major, os.minor, os.build, os.platform_id, os.service_pack};
}

namespace {
// Each thread has its own value, starting at 0, so no lock is needed.
thread_local std::uint32_t t_last_error = 0;
}  // namespace

std::uint32_t last_error() { return t_last_error; }
void set_last_error(std::uint32_t error) { t_last_error = error; }

}  // namespace platform::os
