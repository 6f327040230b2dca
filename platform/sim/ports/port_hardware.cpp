#include "sim/ports/port_hardware.h"

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/codepage.h"

namespace platform::sim {
namespace {

template <std::size_t N>
void put_text(char (&out)[N], const std::string& utf8) {
    std::string text = utf8_to_cp1252(utf8).value_or("");  // the profile was checked
    std::memset(out, 0, N);
    std::memcpy(out, text.data(), std::min(text.size(), N - 1));
}

void put_config(PortConfigState& out, const IoConfigProfile& config) {
    out = {};
    if (!config) return;
    out.present = 1;
    out.count =
        static_cast<std::uint32_t>(std::min<std::size_t>(config->size(), kMaxIoDescriptors));
    for (std::uint32_t i = 0; i < out.count; ++i) {
        const IoRangeProfile& r = (*config)[i];
        out.io[i] = {r.readable ? 1u : 0u, r.base, r.end};
    }
}

}  // namespace

void fill_ports(HardwareState& hw, const Profile& profile) {
    hw.port_count =
        static_cast<std::uint32_t>(std::min<std::size_t>(profile.ports.size(), kMaxPorts));
    for (std::uint32_t i = 0; i < hw.port_count; ++i) {
        const PortProfile& p = profile.ports[i];
        PortState& s = hw.ports[i];
        put_text(s.name, p.name);
        put_text(s.friendly_name, p.friendly_name);
        put_text(s.description, p.description);
        put_text(s.class_name, p.class_name);
        put_text(s.class_guid, p.class_guid);
        std::copy(std::begin(p.property_error), std::end(p.property_error), s.property_error);
        s.status = p.status;
        s.problem = p.problem;
        s.status_unreadable = p.status_unreadable ? 1 : 0;
        s.no_display_class = p.no_display_class ? 1 : 0;
        put_config(s.configs[kAllocatedConfig], p.allocated);
        put_config(s.configs[kForcedConfig], p.forced);
        put_config(s.configs[kBootConfig], p.boot);
        s.opens = p.opens ? 1 : 0;
        s.open_error = p.open_error;
        s.holder_pid = 0;
    }
}

bool port_held(const PortState& port) {
    if (port.holder_pid == 0) return false;
    return kill(port.holder_pid, 0) == 0 || errno == EPERM;
}

bool is_parallel_name(std::string_view name) {
    if (name.size() < 4 || name.size() > 6) return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "LPT"[i]) return false;
    return std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           name[3] != '0';
}

std::optional<std::uint32_t> parallel_port_at(const HardwareState& hw, std::uint32_t port) {
    for (std::uint32_t i = 0; i < hw.port_count && i < kMaxPorts; ++i) {
        const PortState& s = hw.ports[i];
        const PortConfigState& allocated = s.configs[kAllocatedConfig];
        if (is_parallel_name(s.name) && allocated.present && allocated.count > 0 &&
            allocated.io[0].readable && allocated.io[0].base == port)
            return i;
    }
    return std::nullopt;
}

}  // namespace platform::sim
