// Services live in the registry as the OS keeps them; a started driver is entered into the
// machine's hardware state with the device it exposes, and is gone when the machine powers off.
// Creating, starting, stopping and deleting are each one step under the machine's lock, as the
// service control manager's database lock makes them: programs that install and start the same
// driver at once see it either missing or whole, never half-registered.
#include "platform/services.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/registry.h"
#include "posix/atomic_file.h"
#include "sim/drivers/stand_in.h"
#include "sim/registry/hive_edit.h"
#include "sim/state/hardware_state.h"
#include "sim/state/names.h"

namespace platform::services {
namespace {

namespace reg = platform::registry;
constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";
constexpr std::uint32_t kErrorNoSystemResources = 1450;

// Why the service database could not be written: a full disk is the OS's ERROR_DISK_FULL,
// anything else a refusal. `error` is the host's reason of the failed save.
std::uint32_t save_error(int error) {
    return error == ENOSPC || error == EDQUOT ? kErrorDiskFull : kErrorAccessDenied;
}

std::string key_of(const std::string& name) {
    return std::string(kServicesKey) + "\\" + name;
}

reg::Bytes dword(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

reg::Bytes text(const std::string& s) {
    reg::Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

std::uint32_t number(const reg::Key& key, const char* name) {
    auto v = reg::query_value(key, name);
    if (!v || v->data.size() < 4) return 0;
    return v->data[0] | v->data[1] << 8 | v->data[2] << 16 |
           static_cast<std::uint32_t>(v->data[3]) << 24;
}

std::string string(const reg::Key& key, const char* name) {
    auto v = reg::query_value(key, name);
    if (!v) return {};
    std::string s(v->data.begin(), v->data.end());
    return s.substr(0, s.find('\0'));
}

// Image paths without a drive lie under the Windows directory, as the OS resolves them.
std::string resolve_image(std::string path) {
    if (path.rfind("\\SystemRoot\\", 0) == 0) path = path.substr(12);
    bool absolute = (path.size() > 1 && path[1] == ':') ||
                    (!path.empty() && (path[0] == '\\' || path[0] == '/'));
    return absolute ? path : "C:\\WINDOWS\\" + path;
}

sim::DriverState* running(sim::HardwareState& s, const std::string& name) {
    for (auto& d : s.drivers)
        if (d.in_use && sim::same_name(d.service, name)) return &d;
    return nullptr;
}

void copy(char* out, std::size_t capacity, const std::string& text) {
    std::memset(out, 0, capacity);
    std::memcpy(out, text.data(), std::min(text.size(), capacity - 1));
}

std::optional<ServiceConfig> config_of(const std::string& name) {
    auto key = reg::open_key(reg::Root::LocalMachine, key_of(name));
    if (!key) return std::nullopt;
    return ServiceConfig{name,
                         string(*key, "DisplayName"),
                         number(*key, "Type"),
                         number(*key, "Start"),
                         number(*key, "ErrorControl"),
                         string(*key, "ImagePath"),
                         string(*key, "Group")};
}

// The machine's lock for one request; a machine that is off has none to take, and its hive's
// own lock keeps each change whole.
class ManagerLock {
public:
    ManagerLock() : hw_(sim::current_hardware()) {
        if (hw_) lock_.emplace(*hw_);
    }
    sim::HardwareState* hardware() { return hw_ ? &hw_->state() : nullptr; }

private:
    std::shared_ptr<sim::HardwareMapping> hw_;
    std::optional<sim::HardwareMapping::Lock> lock_;
};

void put_config(sim::HiveKey& key, const ServiceConfig& c) {
    key.set("Type", {reg::kDword, dword(c.type)});
    key.set("Start", {reg::kDword, dword(c.start_type)});
    key.set("ErrorControl", {reg::kDword, dword(c.error_control)});
    key.set("ImagePath", {reg::kExpandSz, text(c.image_path)});
    key.set("Group", {reg::kSz, text(c.load_order_group)});
    key.set("DisplayName", {reg::kSz, text(c.display_name)});
}

}  // namespace

std::uint32_t open_manager() {
    auto hw = sim::current_hardware();
    if (!hw) return kErrorDatabaseDoesNotExist;
    sim::HardwareMapping::Lock lock(*hw);
    return hw->state().administrator ? 0 : kErrorAccessDenied;  // all access is for administrators
}

std::uint32_t create_service(const ServiceConfig& c) {
    ManagerLock lock;
    bool exists = false;
    errno = 0;
    bool saved = sim::edit_hive(reg::Root::LocalMachine, [&](sim::Hive& hive) {
        exists = hive.root.find(key_of(c.name)) != nullptr;
        if (!exists) put_config(*hive.root.create(key_of(c.name)), c);
        return !exists;
    });
    if (exists) return kErrorServiceExists;
    return saved ? 0 : save_error(errno);
}

bool service_exists(const std::string& name) {
    return reg::open_key(reg::Root::LocalMachine, key_of(name)).has_value();
}

std::optional<ServiceStatus> query_service(const std::string& name) {
    auto config = config_of(name);
    if (!config) return std::nullopt;
    ServiceStatus status{*config};
    if (auto hw = sim::current_hardware()) {
        sim::HardwareMapping::Lock lock(*hw);
        status.running = running(hw->state(), name) != nullptr;
    }
    return status;
}

std::vector<ServiceStatus> list_services() {
    std::vector<ServiceStatus> out;
    auto key = reg::open_key(reg::Root::LocalMachine, kServicesKey);
    if (!key) return out;
    for (std::uint32_t i = 0;; ++i) {
        auto name = reg::enum_subkey(*key, i);
        if (!name) break;
        if (auto s = query_service(*name)) out.push_back(*s);
    }
    return out;
}

std::uint32_t start_service(const std::string& name) {
    ManagerLock lock;
    auto config = config_of(name);
    if (!config) return kErrorServiceDoesNotExist;
    sim::HardwareState* s = lock.hardware();
    if (!s) return kErrorDatabaseDoesNotExist;
    std::string image;
    if (!posix::read_file(files::host_path(resolve_image(config->image_path)), image))
        return kErrorFileNotFound;
    if (!image.starts_with(sim::kDriverImageMagic)) return kErrorBadExeFormat;
    std::string stand_in = image.substr(sim::kDriverImageMagic.size());
    stand_in = stand_in.substr(0, stand_in.find_first_of("\r\n"));
    const sim::StandIn* driver = sim::find_stand_in(stand_in);
    if (!driver) return kErrorBadExeFormat;

    if (running(*s, name)) return kErrorServiceAlreadyRunning;
    for (auto& d : s->drivers) {
        if (d.in_use) continue;
        d.in_use = 1;
        copy(d.service, sizeof d.service, name);
        copy(d.device, sizeof d.device, driver->device);
        copy(d.stand_in, sizeof d.stand_in, driver->name);
        return 0;
    }
    return kErrorNoSystemResources;
}

std::uint32_t stop_service(const std::string& name) {
    ManagerLock lock;
    if (!service_exists(name)) return kErrorServiceDoesNotExist;
    sim::HardwareState* s = lock.hardware();
    sim::DriverState* d = s ? running(*s, name) : nullptr;
    if (!d) return kErrorServiceNotActive;
    *d = {};
    return 0;
}

std::uint32_t delete_service(const std::string& name) {
    ManagerLock lock;
    bool found = false;
    errno = 0;
    bool saved = sim::edit_hive(reg::Root::LocalMachine, [&](sim::Hive& hive) {
        found = hive.root.remove(key_of(name));
        return found;
    });
    if (!found) return kErrorServiceDoesNotExist;
    return saved ? 0 : save_error(errno);
}

}  // namespace platform::services
