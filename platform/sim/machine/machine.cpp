#include "platform/sim/machine.h"

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/sim/faults.h"
#include "platform/sim/lpt_capture.h"
#include "platform/sim/machine_holders.h"
#include "platform/sim/status.h"
#include "posix/atomic_file.h"
#include "posix/hooks.h"
#include "posix/private_files.h"
#include "sim/acpi/acpi_hive.h"
#include "sim/acpi/acpi_summary.h"
#include "sim/acpi/acpi_tables.h"
#include "sim/machine/host_source.h"
#include "sim/machine/power_on.h"
#include "sim/ports/device_map.h"
#include "sim/ports/port_hardware.h"
#include "sim/registry/hive.h"
#include "sim/registry/hive_saves.h"
#include "sim/registry/product_options.h"
#include "sim/state/hardware_state.h"
#include "sim/state/holding.h"

namespace platform::sim {
namespace {

namespace fs = std::filesystem;

// ": No space left on device" after a message, when the host said why.
std::string host_reason(int error) {
    return error ? ": " + std::string(std::strerror(error)) : std::string();
}

fs::path lock_file(const fs::path& machine) {
    return machine_lock_file(machine);
}

// Once this process has chosen its machine or powered one, the machine decides what the
// platform's host services leave to it: whether a thread start fails.
void answer_platform_calls() {
    posix::set_thread_start_fault(&take_thread_fault);
}

// The hives a freshly installed machine starts with, and the copies of the firmware's tables
// the OS makes at every start.
bool write_fresh_hives(const fs::path& machine, const Profile& profile, const AcpiTables& tables) {
    Hive hklm{"HKEY_LOCAL_MACHINE", {}};
    hklm.root.create("HARDWARE");
    store_acpi_table(hklm.root, "FADT", tables.fadt);
    store_acpi_table(hklm.root, "DSDT", tables.dsdt);
    store_device_map(hklm.root, profile);
    hklm.root.create("SOFTWARE");
    hklm.root.create("SYSTEM\\CurrentControlSet\\Services");
    store_product_options(hklm.root, profile);
    Hive hkcu{"HKEY_CURRENT_USER", {}};
    hkcu.root.create("Software");
    return save_hive(hive_file(machine, true), hklm) && save_hive(hive_file(machine, false), hkcu);
}

// The machine keeps the profile it was booted from, headed by a line naming it.
constexpr std::string_view kProfileHeader = "# booted from profile: ";
// A second header line where the machine's hardware is the host's, naming the root read.
constexpr std::string_view kHostHeader = "# host-backed, root: ";

std::string profile_copy_text(const Profile& profile) {
    std::string host =
        profile.host.backed ? std::string(kHostHeader) + host_root(profile) + "\n" : "";
    return std::string(kProfileHeader) + profile.name + "\n" + host + profile.source;
}

// The profile a machine's hardware is made from: a host-backed machine's is the host's.
Profile hardware_profile(const Profile& profile) {
    return profile.host.backed ? with_host(profile) : profile;
}

LoadedProfile load_machine_profile(const fs::path& machine) {
    auto copy = files::read_host_file(profile_copy(machine), kMostProfileBytes);
    if (!copy.bytes) return {std::nullopt, profile_copy(machine).string() + ": " + copy.refusal};
    std::string text = std::move(*copy.bytes);
    std::string name = "profile";
    if (text.starts_with(kProfileHeader)) {
        auto end = text.find('\n');
        name = text.substr(kProfileHeader.size(), end - kProfileHeader.size());
        text.erase(0, end == std::string::npos ? text.size() : end + 1);
    }
    std::optional<std::string> host_root;
    if (text.starts_with(kHostHeader)) {
        auto end = text.find('\n');
        host_root = text.substr(kHostHeader.size(), end - kHostHeader.size());
        text.erase(0, end == std::string::npos ? text.size() : end + 1);
    }
    auto loaded = parse_profile(text, name);
    if (loaded.profile && host_root) {
        loaded.profile->host = {true, *host_root};
        loaded.profile->source = text;
    }
    return loaded;
}

// The kernel a machine of more than one processor runs is the multiprocessor one.
bool write_kernel_image(const fs::path& machine, const Profile& profile) {
    std::string name = profile.processor.count > 1 ? "ntkrnlmp.exe" : "ntoskrnl.exe";
    std::string text =
        "KELVO-SIM-VERSIONINFO\n"
        "\\VarFileInfo\\Translation=040904b0\n"
        "\\StringFileInfo\\040904b0\\OriginalFilename=" +
        name +
        "\n"
        "\\StringFileInfo\\040904b0\\FileVersion=" +
        std::to_string(profile.os.major) + "." + std::to_string(profile.os.minor) + "." +
        std::to_string(profile.os.build) + "\n";
    return posix::write_file_atomically(
        drive_dir(machine, 'C') / "WINDOWS" / "System32" / "NTOSKRNL.exe", text);
}

Result create_hardware(const fs::path& machine, const Profile& profile) {
    HardwareMapping::remove_abandoned(machine);
    errno = 0;
    if (!HardwareMapping::create(machine, [&](HardwareState& fresh) {
            fill_state(fresh, hardware_profile(profile));
            if (profile.host.backed) fill_host_state(fresh, profile);
        }))
        return {false,
                "cannot write the hardware state in " + machine.string() + host_reason(errno)};
    hardware_changed();
    return {true, {}};
}

Result power_on_locked(const fs::path& machine) {
    if (HardwareMapping::open(machine)) return {true, {}};
    auto loaded = load_machine_profile(machine);
    if (!loaded.profile) return {false, "machine profile: " + loaded.error};
    return create_hardware(machine, *loaded.profile);
}

void power_off_locked(const fs::path& machine) {
    // The host's registers as they were found. Whether the machine is the host's never changes
    // after power-on: a simulated machine's power-off takes no lock a stopped program may hold.
    if (auto hw = HardwareMapping::open(machine); hw && hw->state().host.backed) {
        HardwareMapping::Lock lock(*hw);
        put_back_all_modulation(hw->state());
    }
    hardware_changed();
    HardwareMapping::remove(machine);
    std::error_code ec;
    fs::remove_all(objects_dir(machine), ec);
    // Listeners of the debugger output are programs of the host: they keep listening.
}

// A machine's programs never see it swapped under them: a boot or a power-off waits until
// they are gone. The process asking is never kept out by its own hold.
std::optional<Result> refuse_while_held(const fs::path& machine) {
    auto holders = claim_machine(machine);
    if (holders.empty()) return std::nullopt;
    return Result{false,
                  "programs use the machine in " + machine.string() + ": " + holders_text(holders)};
}

AcpiStatus read_acpi_status(const fs::path& machine) {
    AcpiStatus acpi;
    auto text = files::read_host_file(hive_file(machine, true), kMostHiveBytes);
    if (!text.bytes) return acpi;
    auto parsed = parse_hive(*text.bytes, "HKEY_LOCAL_MACHINE");
    if (const auto* fadt = stored_acpi_table(parsed.hive.root, "FADT"))
        acpi.fadt = summarize_fadt(fadt->data);
    if (const auto* dsdt = stored_acpi_table(parsed.hive.root, "DSDT"))
        acpi.dsdt = summarize_dsdt(dsdt->data);
    return acpi;
}

}  // namespace

void select_machine(const fs::path& dir) {
    base::select_machine_dir(dir);
    answer_platform_calls();
}

Result boot(const fs::path& machine, const Profile& profile) {
    answer_platform_calls();
    // Before anything of the machine goes: a table file that cannot be used leaves it as it was.
    auto tables = machine_tables(profile);
    if (!tables.tables) return {false, "profile " + profile.name + ": " + tables.error};
    if (profile.host.backed)
        if (auto host = host_tables(profile)) tables.tables = std::move(*host);
    std::error_code ec;
    // A machine made before its folders were private is tightened; a folder that holds no
    // machine yet (a shared one the user named) is not the machine's to change.
    const bool was_machine = is_booted(machine);
    posix::create_private_dirs(machine, ec);
    if (ec) return {false, "cannot create " + machine.string() + ": " + ec.message()};
    if (was_machine) posix::tighten_private_dirs(machine);
    posix::FileLock lock(lock_file(machine));
    if (!lock.held()) return {false, "cannot lock " + lock_file(machine).string()};
    if (auto refused = refuse_while_held(machine)) return *refused;
    power_off_locked(machine);
    fs::remove_all(machine / "registry", ec);
    fs::remove_all(drive_dir(machine, 'C'), ec);
    fs::remove_all(lpt_capture_file(machine).parent_path(), ec);  // the logger starts a new capture
    if (posix::create_private_dirs(machine / "registry", ec))
        posix::create_private_dirs(drive_dir(machine, 'C') / "WINDOWS" / "System32" / "DRIVERS",
                                   ec);
    if (ec) return {false, "cannot create the machine's folders: " + ec.message()};
    errno = 0;
    if (!posix::write_file_atomically(profile_copy(machine), profile_copy_text(profile)) ||
        !write_fresh_hives(machine, profile, *tables.tables) ||
        !write_kernel_image(machine, hardware_profile(profile)))
        return {false,
                "cannot write the machine's files in " + machine.string() + host_reason(errno)};
    // The hardware is the profile's as given, as the hives are; a later power-on reads the
    // profile's text kept with the machine.
    return create_hardware(machine, profile);
}

Result power_on(const fs::path& machine) {
    answer_platform_calls();
    if (!is_booted(machine)) {
        auto loaded = load_profile(kDefaultProfile);
        if (!loaded.profile) return {false, loaded.error};
        return boot(machine, *loaded.profile);
    }
    posix::FileLock lock(lock_file(machine));
    if (!lock.held()) return {false, "cannot lock " + lock_file(machine).string()};
    return power_on_locked(machine);
}

Result power_off(const fs::path& machine) {
    if (!is_booted(machine)) return {false, "no machine in " + machine.string()};
    posix::FileLock lock(lock_file(machine));
    if (!lock.held()) return {false, "cannot lock " + lock_file(machine).string()};
    if (auto refused = refuse_while_held(machine)) return *refused;
    power_off_locked(machine);
    return {true, {}};
}

bool is_booted(const fs::path& machine) {
    std::error_code ec;
    return fs::exists(profile_copy(machine), ec);
}

bool is_powered(const fs::path& machine) {
    return HardwareMapping::open(machine) != nullptr;
}

bool is_powered_when_settled(const fs::path& machine) {
    if (is_powered(machine)) return true;
    posix::FileLock lock(lock_file(machine));  // a boot under way holds it until it is done
    return is_powered(machine);
}

MachineStatus read_status(const fs::path& machine) {
    MachineStatus status;
    status.dir = machine;
    status.booted = is_booted(machine);
    if (!status.booted) return status;
    if (auto loaded = load_machine_profile(machine); loaded.profile)
        status.profile = hardware_profile(*loaded.profile);
    status.acpi = read_acpi_status(machine);
    auto hw = HardwareMapping::open(machine);
    status.powered = hw != nullptr;
    if (!hw) return status;
    HardwareMapping::Lock lock(*hw);
    const HardwareState& s = hw->state();
    status.ac_power = s.ac_power != 0;
    status.processor_control = s.chipset.processor_control;
    if (s.host.backed) status.host = host_report(s);
    for (std::uint32_t i = 0; i < s.processor_count && i < kMaxProcessors; ++i) {
        const ProcessorState& p = s.processors[i];
        status.processors.push_back(
            {i, p.vendor, p.brand, p.family, p.model, p.stepping, p.apic_id});
    }
    for (std::uint32_t i = 0; i < s.port_count && i < kMaxPorts; ++i) {
        const PortState& p = s.ports[i];
        PortStatus port{p.name, p.friendly_name, p.description, p.status, p.problem,
                        {},     port_held(p)};
        const PortConfigState& allocated = p.configs[kAllocatedConfig];
        for (std::uint32_t k = 0; allocated.present && k < allocated.count && k < kMaxIoDescriptors;
             ++k)
            if (allocated.io[k].readable)
                port.io.emplace_back(allocated.io[k].base, allocated.io[k].end);
        status.ports.push_back(port);
    }
    return status;
}

}  // namespace platform::sim
