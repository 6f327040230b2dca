#include "sim/chipset.h"

namespace platform::sim {

std::uint32_t config_address(std::uint32_t bus, std::uint32_t device, std::uint32_t function,
                             std::uint32_t reg) {
    return 0x80000000u | (bus & 0xFF) << 16 | (device & 0x1F) << 11 | (function & 7) << 8 |
           (reg & 0xFC);
}

std::uint32_t read_config(const ChipsetState& chipset, std::uint32_t address) {
    std::uint32_t reg = address & 0xFC;
    if (config_address(0, chipset.pci_device, chipset.pci_function, reg) != address)
        return 0xFFFFFFFF;
    if (reg == 0x00) return chipset.vendor_id | chipset.device_id << 16;
    if (reg == kPmBaseRegister) return chipset.pm_base | 1;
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

// The value is stored whole and comes back from the next read_port; other writes are dropped
// silently.
void write_port(ChipsetState& chipset, std::uint32_t port, std::uint32_t value) {
    if (port == processor_block_port(chipset) && chipset.modulation)
        chipset.processor_control = value;
}

}  // namespace platform::sim
