#include "sim/ports/device_map.h"

#include <cctype>

#include "sim/ports/port_hardware.h"

namespace platform::sim {
namespace {

registry::Bytes sz(const std::string& text) {
    registry::Bytes b(text.begin(), text.end());
    b.push_back(0);
    return b;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

void store_device_map(HiveKey& hklm, const Profile& profile) {
    HiveKey* devicemap = hklm.create("HARDWARE\\DEVICEMAP");
    int index = 0;
    for (const PortProfile& port : profile.ports) {
        if (!is_parallel_name(port.name)) continue;
        HiveKey* key = devicemap->create("PARALLEL PORTS");
        key->set("\\Device\\Parallel" + std::to_string(index++),
                 {registry::kSz, sz("\\DosDevices\\" + upper(port.name))});
    }
}

}  // namespace platform::sim
