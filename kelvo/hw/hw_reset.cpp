/*
 * Deletes the support-driver object and nulls its pointer before the other hardware resets, so
 * none of them meets a dangling one.
 */
#include "hw/hw_reset.h"

#include "common/dynamic_driver.h"
#include "hw/hw_state.h"
#include "hw/processor_api.h"
#include "hw/processor_check.h"
#include "hw/support_protocol.h"
#include "hw/workload_select.h"

void ResetHwState() {
    delete g_SupportDriver;
    g_SupportDriver = nullptr;
    ResetProcessorApiState();
    ResetSupportProtocolState();
    ResetProcessorCheckState();
    ResetWorkloadSelectState();
}
