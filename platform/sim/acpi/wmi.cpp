// WMI on the simulated machine: one provider, the ACPI thermal zones' temperature block. Each
// zone's instance is a node of its own, as the OS answers for ACPI zones; the layout of the
// node (one fixed instance size, or an offset and length) is the zone's.
#include "platform/wmi.h"

#include <chrono>

#include "sim/acpi/wmi_nodes.h"
#include "sim/acpi/zone_instances.h"
#include "sim/state/hardware_state.h"
#include "sim/state/le_words.h"
#include "sim/state/names.h"
#include "sim/state/readings.h"

namespace platform::wmi {
namespace {

// 100 ns units since 1601, as node time stamps count.
std::uint64_t timestamp_now() {
    constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
    auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpoch +
           static_cast<std::uint64_t>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970).count() / 100);
}

class ThermalZoneBlock : public DataBlock {
public:
    AllData query_all_data() override {
        auto hw = sim::current_hardware();
        if (!hw) return {ERROR_WMI_SERVER_UNAVAILABLE, {}};
        std::vector<sim::NodeInstance> instances;
        {
            sim::HardwareMapping::Lock lock(*hw);
            auto& s = hw->state();
            sim::refresh_readings(s, sim::kZoneReadings);
            for (std::uint32_t i = 0; i < s.zone_count && i < sim::kMaxZones; ++i) {
                std::vector<std::uint8_t> data(ThermalZoneInstanceSize);
                auto words = sim::zone_instance(s, i);
                for (std::size_t k = 0; k < words.size(); ++k) sim::put32(data, 4 * k, words[k]);
                // The first (only) instance of the zone's device.
                instances.push_back({std::string(s.zones[i].name) + "_0", std::move(data),
                                     s.zones[i].fixed_size != 0});
            }
        }
        if (instances.empty()) return {ERROR_WMI_INSTANCE_NOT_FOUND, {}};
        static const auto guid = *sim::parse_guid(ThermalZoneTemperatureGuid);
        return {ERROR_SUCCESS, sim::all_data_chain(guid, timestamp_now(), instances)};
    }
};

}  // namespace

std::unique_ptr<DataBlock> open_block(std::string_view guid, std::uint32_t& error) {
    error = ERROR_WMI_SERVER_UNAVAILABLE;
    auto hw = sim::current_hardware();
    if (!hw) return nullptr;
    {
        sim::HardwareMapping::Lock lock(*hw);
        if (sim::take_call(hw->state().wmi_fault)) return nullptr;
    }
    if (!sim::same_name(guid, ThermalZoneTemperatureGuid)) {
        error = ERROR_WMI_GUID_NOT_FOUND;
        return nullptr;
    }
    error = ERROR_SUCCESS;
    return std::make_unique<ThermalZoneBlock>();
}

}  // namespace platform::wmi
