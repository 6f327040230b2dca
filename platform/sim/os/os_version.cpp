#include "platform/os.h"
#include "sim/state/hardware_state.h"

namespace platform::os {

std::optional<OsVersion> version_info() {
    auto hw = sim::current_hardware();
    if (!hw) return std::nullopt;
    sim::HardwareMapping::Lock lock(*hw);
    const auto& os = hw->state().os;
    if (os.version_fails) return std::nullopt;
    // The 9x family keeps the version in the build number's high word.
    std::uint32_t build = os.platform_id == 1
                              ? os.major << 24 | (os.minor & 0xFF) << 16 | (os.build & 0xFFFF)
                              : os.build;
    OsVersion v{os.major, os.minor, build, os.platform_id, os.service_pack, std::nullopt};
    if (os.extended)
        v.extended = OsVersionEx{static_cast<std::uint16_t>(os.service_pack_major),
                                 static_cast<std::uint16_t>(os.service_pack_minor),
                                 static_cast<std::uint16_t>(os.suite_mask),
                                 static_cast<std::uint8_t>(os.product_type)};
    return v;
}

OsVersion version() {
    OsVersion v = version_info().value_or(OsVersion{});
    v.extended.reset();
    return v;
}

namespace {
thread_local std::uint32_t t_last_error = 0;
}  // namespace

std::uint32_t last_error() {
    return t_last_error;
}
void set_last_error(std::uint32_t error) {
    t_last_error = error;
}

}  // namespace platform::os
