#include "sensing/log_port.h"

#include <memory>
#include <mutex>

#include "hw/support_protocol.h"
#include "platform/devices.h"
#include "platform/registry.h"
#include "platform/ui/message_box.h"
#include "shared/settings.h"
#include "shared/text_format.h"
#include "shared/trace.h"

namespace {

namespace pd = platform::port_devices;

std::mutex g_LptLock;  // over opening, closing and writing: no write uses a handle being closed
std::unique_ptr<platform::devices::Device> g_LptHandle;
std::uint32_t g_LptPort = 0;

struct Lpt {
    const char* name;
    std::uint32_t address;  // the usual address of the port
};
constexpr Lpt Ports[] = {{"LPT1", 0x378}, {"LPT2", 0x278}, {"LPT3", 0x3BC}};

bool IsParallelPortAddress(std::uint64_t base) {
    return base == 0x378 || base == 0x278 || base == 0x3BC;
}

// The result is 0 so that OpenLogPort can show the message and fail in one statement.
int Box(const char* text) {
    platform::ui::message_box(
        {false, ToolCaption, text, platform::ui::Buttons::Ok, platform::ui::Icon::None});
    return 0;
}

// The first readable, non-empty name of the device, as the device manager shows it.
std::string DisplayName(const pd::DeviceList& list, std::size_t device) {
    for (auto which : {pd::Property::FriendlyName, pd::Property::DeviceDesc, pd::Property::Class,
                       pd::Property::ClassGuid}) {
        pd::PropertyRead read = list.property(device, which);
        if (read.error == 0 && !read.text.empty()) return read.text;
        // Windows reports a property the device does not have as ERROR_INVALID_DATA; that is
        // normal here, and the next property is tried without a trace.
        if (read.error != 0 && read.error != pd::ERROR_INVALID_DATA)
            TraceMessage("SetupDiGetDeviceRegistryProperty failed");
    }
    return "<Unknown Device>";
}

}  // namespace

// Changes `address` only on a match, so the caller must set it first. The result is 0 only when
// the device's status cannot be read; 1 does not mean that an address was found.
int ReadPortResource(const pd::DeviceList& list, std::size_t device, std::uint32_t* address) {
    auto node = list.node_status(device);
    if (!node) return 0;
    bool problem = (node->status & pd::DN_HAS_PROBLEM) != 0;
    std::optional<pd::LogicalConfig> config;
    // The allocated configuration is asked for only when the device has no problem. The forced one
    // comes next and the boot one last, which is skipped for a device disabled in hardware.
    if (!problem) config = list.config(device, pd::ConfigKind::Allocated);
    if (!config) config = list.config(device, pd::ConfigKind::Forced);
    if (!config && !(problem && node->problem == pd::CM_PROB_HARDWARE_DISABLED))
        config = list.config(device, pd::ConfigKind::Boot);
    if (!config) {
        TraceMessage("Can't find parport config data");
        return 1;
    }
    // With several matching ranges the last one wins; a range at another base, such as 0x778, is
    // passed over.
    for (const auto& range : config->io)
        if (range.readable && IsParallelPortAddress(range.base))
            *address = static_cast<std::uint32_t>(range.base);
    return 1;
}

int FindParallelPortAddress(std::uint32_t* address, const std::string& port) {
    *address = 0;
    auto list = pd::present_devices(pd::PortsClassGuid);
    if (!list) {
        TraceMessage("SetupDiGetClassDevs failed");
        return 0;
    }
    for (std::size_t i = 0; i < list->count(); ++i) {
        auto node = list->node_status(i);
        if (!node) {
            TraceMessage("CM_Get_DevNode_Status failed");
            continue;
        }
        if ((node->status & pd::DN_NO_SHOW_IN_DM) || !(node->status & pd::DN_DISABLEABLE) ||
            list->class_has_no_display(i))
            continue;
        std::string name = DisplayName(*list, i);
        if (name.find(port) != std::string::npos) ReadPortResource(*list, i, address);
        TraceFormat("Found: %s", name.c_str());
    }
    return 1;
}

int OpenLogPort() {
    {
        std::lock_guard lock(g_LptLock);
        if (g_LptHandle) {
            TraceMessage("OpenLogPort: Handle is valid");
            return 1;
        }
    }
    if (!platform::registry::create_key(platform::registry::Root::LocalMachine,
                                        "Hardware\\DeviceMap\\Parallel Ports"))
        return Box(
            "No parallel port enabled (LPT1, LPT2 or LPT3)\r\n\r\nPlease enable and try again.");
    std::unique_ptr<platform::devices::Device> handle;
    const Lpt* opened = nullptr;
    for (const Lpt& lpt : Ports) {
        std::uint32_t error = 0;
        handle = platform::devices::open_device(lpt.name, error);
        if (handle) {
            opened = &lpt;
            break;
        }
    }
    if (!opened)
        return Box(
            "Unable to open a parallel port (LPT1, LPT2 or LPT3)\r\n\r\nPlease enable and try again.");
    TraceFormat("OpenLogPort: Success opening handle to %s", opened->name);
    {
        std::lock_guard lock(g_LptLock);
        g_LptHandle = std::move(handle);
        g_LptPort = opened->address;
    }
    std::uint32_t address = 0;
    if (!FindParallelPortAddress(&address, opened->name)) return 0;  // the usual address stays
    {
        std::lock_guard lock(g_LptLock);
        g_LptPort =
            address;  // 0 when the port's device has no parallel port range: nothing is written
    }
    TraceFormat("OpenLogPort: CurrentPort set to 0x%x", address);
    return 1;
}

void CloseLogPort() {
    std::lock_guard lock(g_LptLock);
    // The address is kept; the empty handle alone stops the writes.
    g_LptHandle.reset();
}

void WriteTemperatureToPort(int degrees) {
    if (!(ReadFlags(g_Settings.OutputFlags) & ParallelPortOutput)) return;
    std::lock_guard lock(g_LptLock);
    if (g_LptPort == 0 || !g_LptHandle) return;
    WriteToLptPort(g_LptPort, static_cast<std::uint32_t>(degrees));
}

std::uint32_t LogPortAddress() {
    std::lock_guard lock(g_LptLock);
    return g_LptPort;
}

bool LogPortOpen() {
    std::lock_guard lock(g_LptLock);
    return g_LptHandle != nullptr;
}

void ResetLogPortState() {
    std::lock_guard lock(g_LptLock);
    g_LptHandle.reset();
    g_LptPort = 0;
}
