#include "sim/power/processor_policy.h"

#include <algorithm>

#include "platform/power_records.h"
#include "sim/state/le_words.h"

namespace platform::sim {
namespace {

using namespace platform::power;

static_assert(kProcessorPolicySize == ProcessorPowerPolicySize);

struct IdlePolicy {
    std::uint32_t time_check, demote_limit, promote_limit;  // microseconds
    std::uint8_t demote_percent, promote_percent;
    std::uint32_t flags;
};

// C1 promotes only, C3 demotes only; C2 in between does both.
constexpr IdlePolicy kIdlePolicies[PppPolicyEntries] = {
    {0, 0, 100, 0, 0, PolicyAllowPromotion},
    {10000, 100, 800, 40, 60, PolicyAllowDemotion | PolicyAllowPromotion},
    {20000, 800, 0, 30, 0, PolicyAllowDemotion},
};

}  // namespace

void fill_processor_policy(std::span<std::uint8_t> r, const PowerPolicyProfile& p) {
    std::fill(r.begin(), r.end(), std::uint8_t{0});
    put32(r, PppRevision, ProcessorPowerPolicyRevision);
    r[PppDynamicThrottle] = static_cast<std::uint8_t>(p.dynamic_throttle);
    put32(r, PppFlags, 0);
    put32(r, PppPolicyCount, PppPolicyEntries);
    for (std::size_t i = 0; i < PppPolicyEntries; ++i) {
        const IdlePolicy& e = kIdlePolicies[i];
        std::size_t at = PppPolicy + i * PolicyInfoSize;
        put32(r, at + PolicyTimeCheck, e.time_check);
        put32(r, at + PolicyDemoteLimit, e.demote_limit);
        put32(r, at + PolicyPromoteLimit, e.promote_limit);
        r[at + PolicyDemotePercent] = e.demote_percent;
        r[at + PolicyPromotePercent] = e.promote_percent;
        put32(r, at + PolicyFlags, e.flags);
    }
}

bool valid_processor_policy(std::span<const std::uint8_t> r) {
    return r.size() == kProcessorPolicySize &&
           get32(r, PppRevision) == ProcessorPowerPolicyRevision &&
           get32(r, PppPolicyCount) <= PppPolicyEntries &&
           r[PppDynamicThrottle] <= PO_THROTTLE_ADAPTIVE;
}

std::span<std::uint8_t> current_processor_policy(HardwareState& hw) {
    return {hw.processor_policy[hw.ac_power ? 0 : 1], kProcessorPolicySize};
}

double dynamic_throttle_share(const HardwareState& hw) {
    switch (hw.processor_policy[hw.ac_power ? 0 : 1][PppDynamicThrottle]) {
        case PO_THROTTLE_CONSTANT:
            return 0.5;
        case PO_THROTTLE_DEGRADE:
            return hw.ac_power ? 1.0 : 0.75;
        default:
            return 1.0;
    }
}

}  // namespace platform::sim
