#include "sim/ports/parallel_port_device.h"

#include <unistd.h>

#include "sim/ports/port_hardware.h"
#include "sim/state/hardware_state.h"
#include "sim/state/names.h"

namespace platform::sim {
namespace {

constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorSharingViolation = 32;

std::string_view dos_name(std::string_view path) {
    if (path.starts_with("\\\\.\\")) path.remove_prefix(4);
    return path;
}

class ParallelPort : public devices::Device {
public:
    ParallelPort(std::shared_ptr<HardwareMapping> hw, std::uint32_t port)
        : hw_(std::move(hw)), port_(port) {}
    ~ParallelPort() override {
        // The mapping is the one the port was opened on: a machine booted anew meanwhile keeps
        // its own ports.
        HardwareMapping::Lock lock(*hw_);
        PortState& p = hw_->state().ports[port_];
        if (p.holder_pid == static_cast<std::int32_t>(getpid())) p.holder_pid = 0;
    }

    bool io_control(std::uint32_t, std::span<const std::uint8_t>, std::span<std::uint8_t>,
                    std::uint32_t& returned) override {
        returned = 0;
        return false;
    }

private:
    std::shared_ptr<HardwareMapping> hw_;
    std::uint32_t port_;
};

}  // namespace

bool names_parallel_port(std::string_view path) {
    return is_parallel_name(dos_name(path));
}

std::unique_ptr<devices::Device> open_parallel_port(std::string_view path, std::uint32_t& error) {
    error = kErrorFileNotFound;
    auto hw = current_hardware();
    if (!hw || !names_parallel_port(path)) return nullptr;
    HardwareMapping::Lock lock(*hw);
    auto& s = hw->state();
    for (std::uint32_t i = 0; i < s.port_count && i < kMaxPorts; ++i) {
        PortState& p = s.ports[i];
        if (!same_name(p.name, dos_name(path))) continue;
        if (!p.opens) {
            error = p.open_error;
            return nullptr;
        }
        if (port_held(p)) {
            error = kErrorSharingViolation;
            return nullptr;
        }
        p.holder_pid = static_cast<std::int32_t>(getpid());
        error = 0;
        return std::make_unique<ParallelPort>(hw, i);
    }
    return nullptr;
}

}  // namespace platform::sim
