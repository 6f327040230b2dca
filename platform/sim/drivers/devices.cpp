// A device is open while the driver that exposes it runs; the parallel ports are opened by
// their DOS names. Each request is checked against the faults injected for it, served by the
// driver's stand-in, and written to the driver's request log, a ring in the machine's state.
#include "platform/devices.h"

#include <cctype>
#include <vector>

#include "platform/cpu.h"
#include "platform/sim/machine.h"
#include "sim/drivers/stand_in.h"
#include "sim/ports/parallel_port_device.h"
#include "sim/state/hardware_state.h"
#include "sim/state/names.h"

namespace platform::devices {
namespace {

// True when a fault was injected for `code`; uses up one of its counts.
bool faulted(sim::HardwareState& s, std::uint32_t code) {
    for (auto& f : s.faults) {
        if (!f.in_use || f.code != code || f.remaining == 0) continue;
        if (f.remaining > 0 && --f.remaining == 0) f = {};
        return true;
    }
    return false;
}

class SimDevice : public Device {
public:
    SimDevice(std::string service, std::string device, const sim::StandIn* driver)
        : service_(std::move(service)), device_(std::move(device)), driver_(driver) {}

    bool io_control(std::uint32_t code, std::span<const std::uint8_t> in,
                    std::span<std::uint8_t> out, std::uint32_t& returned) override {
        returned = 0;
        auto hw = sim::current_hardware();
        if (!hw) return false;
        bool ok = false;
        std::uint32_t processor = cpu::current_processor();
        {
            sim::HardwareMapping::Lock lock(*hw);
            auto& s = hw->state();
            auto runs_it = [&](const sim::DriverState& d) {
                return d.in_use && sim::same_name(d.service, service_) &&
                       sim::same_name(d.device, device_);
            };
            // The slot it ran in last time first: a poll sends many requests.
            bool still_running = slot_ < sim::kMaxDrivers && runs_it(s.drivers[slot_]);
            for (std::uint32_t i = 0; !still_running && i < sim::kMaxDrivers; ++i)
                if (runs_it(s.drivers[i])) {
                    slot_ = i;
                    still_running = true;
                }
            if (still_running && !faulted(s, code))
                ok = driver_->handle(s, processor, code, in, out, returned);
            sim::append_request(
                s.requests, service_,
                {code, ok, in, out.first(std::min<std::size_t>(returned, out.size()))});
        }
        return ok;
    }

private:
    std::string service_, device_;
    std::uint32_t slot_ = sim::kMaxDrivers;  // where its driver was found running
    const sim::StandIn* driver_;
};

}  // namespace

std::unique_ptr<Device> open_device(const std::string& path, std::uint32_t& error) {
    if (sim::names_parallel_port(path)) return sim::open_parallel_port(path, error);
    error = 2;  // ERROR_FILE_NOT_FOUND: nothing exposes the path
    auto hw = sim::current_hardware();
    if (!hw || path.empty()) return nullptr;
    sim::HardwareMapping::Lock lock(*hw);
    for (const auto& d : hw->state().drivers) {
        if (!d.in_use || !sim::same_name(d.device, path)) continue;
        const sim::StandIn* driver = sim::find_stand_in(d.stand_in);
        if (!driver) return nullptr;
        error = 0;
        return std::make_unique<SimDevice>(d.service, d.device, driver);
    }
    return nullptr;
}

}  // namespace platform::devices
