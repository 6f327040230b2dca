#include "platform/admin.h"

#include "platform/sim/machine.h"
#include "sim/state/hardware_state.h"

namespace platform::admin {

bool user_is_admin() {
    auto hw = sim::current_hardware();
    if (!hw) return false;
    sim::HardwareMapping::Lock lock(*hw);
    return hw->state().administrator != 0;
}

}  // namespace platform::admin
