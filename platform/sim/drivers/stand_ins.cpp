#include "sim/drivers/stand_in.h"

namespace platform::sim {
namespace {

bool refuse_everything(HardwareState&, std::uint32_t, std::uint32_t, std::span<const std::uint8_t>,
                       std::span<std::uint8_t>, std::uint32_t& returned) {
    returned = 0;
    return false;
}

// A driver that loads and exposes no device, as a broken driver might.
const StandIn kNoDeviceStandIn{"none", "", refuse_everything};

}  // namespace

const StandIn* find_stand_in(std::string_view name) {
    for (const StandIn* s : {&kKelvoStandIn, &kZelkaStandIn, &kNoDeviceStandIn})
        if (name == s->name) return s;
    return nullptr;
}

}  // namespace platform::sim
