#include "sim/acpi/chipset.h"

#include "sim/state/registers.h"

namespace platform::sim {

std::uint32_t config_address(std::uint32_t bus, std::uint32_t device, std::uint32_t function,
                             std::uint32_t reg_number) {
    return static_cast<std::uint32_t>(
        reg::kConfigEnable.mask() | reg::kConfigBus.of(bus) | reg::kConfigDevice.of(device) |
        reg::kConfigFunction.of(function) | (reg_number & reg::kConfigRegister.mask()));
}

std::uint32_t read_config(const ChipsetState& chipset, std::uint32_t address) {
    auto number = static_cast<std::uint32_t>(address & reg::kConfigRegister.mask());
    if (config_address(0, chipset.pci_device, chipset.pci_function, number) != address)
        return 0xFFFFFFFF;
    if (number == 0x00)
        return static_cast<std::uint32_t>(reg::kConfigVendorId.of(chipset.vendor_id) |
                                          reg::kConfigDeviceId.of(chipset.device_id));
    if (number == kPmBaseRegister)
        return chipset.pm_base | static_cast<std::uint32_t>(reg::kPmBaseIoSpace.mask());
    return 0;
}

bool is_pm_base_register(const ChipsetState& chipset, std::uint32_t address) {
    return address == config_address(0, chipset.pci_device, chipset.pci_function, kPmBaseRegister);
}

std::uint32_t processor_block_port(const ChipsetState& chipset) {
    return chipset.pm_base + kProcessorBlockOffset;
}

std::uint32_t read_port(const ChipsetState& chipset, std::uint32_t port) {
    if (port == 0) return 0;
    if (port == processor_block_port(chipset)) return chipset.processor_control;
    return 0xFFFFFFFF;
}

void write_port(ChipsetState& chipset, std::uint32_t port, std::uint32_t value) {
    if (port == processor_block_port(chipset) && chipset.modulation)
        chipset.processor_control = value;
}

}  // namespace platform::sim
