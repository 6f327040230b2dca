// The device manager's view of the Ports class: a snapshot of the machine's ports taken when
// the list is built, as the OS's device information sets are.
#include "platform/port_devices.h"

#include <vector>

#include "sim/ports/port_hardware.h"
#include "sim/state/hardware_state.h"
#include "sim/state/names.h"

namespace platform::port_devices {
namespace {

class SimDeviceList : public DeviceList {
public:
    explicit SimDeviceList(std::vector<sim::PortState> ports) : ports_(std::move(ports)) {}

    std::size_t count() const override { return ports_.size(); }

    std::optional<NodeStatus> node_status(std::size_t device) const override {
        if (device >= ports_.size() || ports_[device].status_unreadable) return std::nullopt;
        return NodeStatus{ports_[device].status, ports_[device].problem};
    }

    PropertyRead property(std::size_t device, Property which) const override {
        if (device >= ports_.size()) return {ERROR_INVALID_DATA, {}};
        const sim::PortState& p = ports_[device];
        auto index = static_cast<std::size_t>(which);
        if (p.property_error[index] != 0) return {p.property_error[index], {}};
        const char* texts[] = {p.friendly_name, p.description, p.class_name, p.class_guid};
        std::string text = texts[index];
        if (text.empty()) return {ERROR_INVALID_DATA, {}};
        return {0, text};
    }

    bool class_has_no_display(std::size_t device) const override {
        return device < ports_.size() && ports_[device].no_display_class;
    }

    std::optional<LogicalConfig> config(std::size_t device, ConfigKind kind) const override {
        if (device >= ports_.size()) return std::nullopt;
        std::uint32_t which = kind == ConfigKind::Allocated ? sim::kAllocatedConfig
                              : kind == ConfigKind::Forced  ? sim::kForcedConfig
                                                            : sim::kBootConfig;
        const sim::PortConfigState& c = ports_[device].configs[which];
        if (!c.present) return std::nullopt;
        LogicalConfig out;
        for (std::uint32_t i = 0; i < c.count && i < sim::kMaxIoDescriptors; ++i)
            out.io.push_back(c.io[i].readable ? IoRange{true, c.io[i].base, c.io[i].end}
                                              : IoRange{false, 0, 0});
        return out;
    }

private:
    std::vector<sim::PortState> ports_;
};

}  // namespace

std::unique_ptr<DeviceList> present_devices(const std::string& class_guid) {
    auto hw = sim::current_hardware();
    if (!hw) return nullptr;
    std::vector<sim::PortState> ports;
    // Every port of the machine is of the Ports class, whatever its class properties read.
    if (sim::same_name(class_guid, PortsClassGuid)) {
        sim::HardwareMapping::Lock lock(*hw);
        const auto& s = hw->state();
        ports.assign(s.ports, s.ports + std::min(s.port_count, sim::kMaxPorts));
    }
    return std::make_unique<SimDeviceList>(std::move(ports));
}

}  // namespace platform::port_devices
