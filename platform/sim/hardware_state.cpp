#include "sim/hardware_state.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "platform/sim/machine.h"
#include "posix/atomic_file.h"
#include "posix/file_room.h"
#include "posix/shared_word.h"
#include "sim/holding.h"
#include "sim/port_hardware.h"
#include "sim/processor_policy.h"
#include "sim/registers.h"
#include "sim/scenario.h"
#include "sim/system_policy.h"
#include "sim/thermal_network.h"
#include "sim/thermal_zones.h"

namespace platform::sim {
namespace {

constexpr std::uint32_t kMagic = 0x4B4C5648;  // "HVLK"
constexpr std::uint32_t kVersion = 12;

// Longer text is cut to capacity - 1 bytes and the rest is zeroed, so the result always ends in a
// zero: a 16-byte field keeps at most 15 characters.
void copy_text(char* out, std::size_t capacity, const std::string& text) {
    std::memset(out, 0, capacity);
    std::memcpy(out, text.data(), std::min(text.size(), capacity - 1));
}

// Without a battery, capacity and charge are stored as zero whatever the profile says. Sleep
// states become bits: states 1 and 3 give 2 + 8 = 10.
void fill_power_hardware(HardwareState& hw, const PowerHardwareProfile& power) {
    hw.power = {0,
                power.passive_cooling ? 1u : 0u,
                power.processor_min_throttle,
                power.battery ? 1u : 0u,
                power.battery ? power.battery_capacity_mwh : 0u,
                power.battery ? power.battery_percent : 0u};
    for (std::uint32_t s : power.sleep_states) hw.power.sleep_states |= 1u << s;
}

void fill_thermal(HardwareState& hw, const Profile& profile) {
    const ThermalProfile& th = profile.thermal;
    ThermalState& out = hw.thermal;
    out.ambient_c = th.ambient_c;
    out.r_c_per_w = th.r_c_per_w;
    out.c_j_per_c = th.c_j_per_c;
    out.sink_c_per_w = th.sink_c_per_w;
    out.sink_j_per_c = th.sink_j_per_c;
    out.idle_w = th.idle_w;
    out.dynamic_w = th.dynamic_w;
    out.acceleration = th.acceleration;
    out.tm_hysteresis_c = th.tm_hysteresis_c;
    out.idle_cstate = th.idle_cstate;
    out.measured_load = th.measured_load ? 1u : 0u;
    FanState& fan = out.fan;
    fan.level_count = static_cast<std::uint32_t>(
        std::min<std::size_t>(th.fan.levels_c_per_w.size(), kMaxFanLevels));
    std::copy_n(th.fan.levels_c_per_w.begin(), fan.level_count, fan.levels_c_per_w);
    fan.zone = th.fan.zone;
    fan.hysteresis_c = th.fan.hysteresis_c;
    fan.failed = th.fan.failed ? 1u : 0u;
    fan.vent_factor = th.fan.vent_factor;
    fan.level = -1;
    fan.holding_share = 1.0;
    add_events(hw, profile.events, 0);
}

}  // namespace

void fill_state(HardwareState& fresh, const Profile& profile) {
    fresh.magic = kMagic;
    fresh.version = kVersion;
    fresh.size = sizeof(HardwareState);
    fresh.processor_count = std::min(profile.processor.count, kMaxProcessors);
    fresh.ac_power = profile.ac_power ? 1 : 0;
    fresh.administrator = profile.administrator ? 1 : 0;
    const ProcessorProfile& cpu = profile.processor;
    for (std::uint32_t i = 0; i < fresh.processor_count; ++i) {
        ProcessorState& p = fresh.processors[i];
        copy_text(p.vendor, sizeof p.vendor, cpu.vendor);
        copy_text(p.brand, sizeof p.brand, cpu.brand);
        p.family = cpu.family;
        p.model = cpu.model;
        p.stepping = cpu.stepping;
        p.type = cpu.type;
        p.apic_id = i;
        p.max_leaf = cpu.max_leaf;
        p.features_edx = cpu.features_edx;
        p.features_ecx = cpu.features_ecx;
        p.logical_per_package = cpu.logical_per_package;
        p.cores_per_package = cpu.cores_per_package;
        p.cpuid_available = cpu.cpuid_available ? 1 : 0;
        p.msr_platform_id = cpu.tjmax_85 ? reg::kPlatformIdTjMax85.mask() : 0;
        p.msr_misc_enable = cpu.thermal_monitor ? reg::kMiscThermalMonitor.mask() : 0;
        p.msr_thermal_flags = profile.thermal.out_of_range ? reg::kStatusOutOfRange.mask() : 0;
        p.msr_thermal_interrupt = cpu.thermal_interrupt;
        p.tjmax_c = cpu.tjmax_85 ? 85 : 100;
        p.temperature_c = profile.thermal.idle_c;
        p.max_mhz = cpu.max_mhz;
        p.idle_state = profile.thermal.idle_cstate;
        p.forced_dts = p.forced_mhz = p.forced_tm = p.forced_duty = -1;
        p.first_busy_s = p.first_throttle_s = -1;
    }
    fill_thermal(fresh, profile);
    const OsProfile& os = profile.os;
    fresh.os = {os.platform_id, os.major, os.minor, os.build, {}, 0, 0, 0, 0, 0, 0};
    copy_text(fresh.os.service_pack, sizeof fresh.os.service_pack, os.service_pack);
    fresh.os.extended = os.extended ? 1 : 0;
    fresh.os.product_type = os.product_type;
    fresh.os.suite_mask = os.suite_mask;
    fresh.os.service_pack_major = os.service_pack_major;
    fresh.os.service_pack_minor = os.service_pack_minor;
    fresh.os.version_fails = os.version_fails ? 1 : 0;
    fill_zones(fresh, profile);
    settle_sinks(fresh);
    fill_system_policy({fresh.system_policy[0], kSystemPolicySize}, profile.ac_policy, true);
    fill_system_policy({fresh.system_policy[1], kSystemPolicySize}, profile.dc_policy, false);
    fill_processor_policy({fresh.processor_policy[0], kProcessorPolicySize}, profile.ac_policy);
    fill_processor_policy({fresh.processor_policy[1], kProcessorPolicySize}, profile.dc_policy);
    fill_power_hardware(fresh, profile.power);
    fresh.power_fault_level = kEveryPowerCall;
    fill_ports(fresh, profile);
    const ChipsetProfile& chipset = profile.chipset;
    fresh.chipset = {chipset.vendor_id,  chipset.device_id,    chipset.modulation ? 1u : 0u,
                     chipset.pm_base,    chipset.duty_offset,  chipset.duty_width,
                     chipset.pci_device, chipset.pci_function, 0};
}

namespace {

// Tells every process that maps the state of `fd` (no longer the machine's file) to map the
// machine's file again, and wakes what sleeps on the state; closes `fd`.
void retire(int fd) {
    if (fd < 0) return;
    struct stat st {};
    void* map = MAP_FAILED;
    if (fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) == sizeof(HardwareState))
        map = mmap(nullptr, sizeof(HardwareState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return;
    auto& old = *static_cast<HardwareState*>(map);
    if (old.magic == kMagic && old.version == kVersion) {
        std::atomic_ref(old.retired).store(1, std::memory_order_release);
        wake_broadcast_watches(old);
    }
    munmap(map, sizeof(HardwareState));
}

}  // namespace

// The prefix of the file a state is filled in before it is published.
constexpr const char* kTemporaryPrefix = ".hardware.";

void HardwareMapping::remove_abandoned(const std::filesystem::path& machine) {
    posix::remove_abandoned_temporaries(machine, kTemporaryPrefix);
}

bool HardwareMapping::create(const std::filesystem::path& machine, const Profile& profile) {
    // Filled in a file of its own and published whole by rename: no process maps half a state.
    std::string temp = (machine / (std::string(kTemporaryPrefix) + "XXXXXX")).string();
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    void* map = MAP_FAILED;
    // Every block is allocated now: a write to a page of the state later (a request logged in a
    // ring's next page) never waits for the file system to find room for it.
    if (posix::allocate_for_mapping(fd, sizeof(HardwareState), state_file(machine)))
        map = mmap(nullptr, sizeof(HardwareState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    auto& fresh = *static_cast<HardwareState*>(map);
    fill_state(fresh, profile);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    bool ok = pthread_mutex_init(&fresh.mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    ok = munmap(map, sizeof(HardwareState)) == 0 && ok;
    ok = fsync(fd) == 0 && ok;
    close(fd);
    int old = ::open(state_file(machine).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (ok && rename(temp.c_str(), state_file(machine).c_str()) == 0) {
        retire(old);
        return true;
    }
    if (old >= 0) close(old);
    unlink(temp.c_str());
    return false;
}

void HardwareMapping::remove(const std::filesystem::path& machine) {
    int old = ::open(state_file(machine).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    ::unlink(state_file(machine).c_str());
    retire(old);
}

void wake_broadcast_watches(HardwareState& state) {
    std::atomic_ref(state.broadcast_wake).fetch_add(1);
    posix::wake_word(state.broadcast_wake);
}

bool HardwareMapping::retired() const {
    return std::atomic_ref(state_->retired).load(std::memory_order_acquire) != 0;
}

std::unique_ptr<HardwareMapping> HardwareMapping::open(const std::filesystem::path& machine) {
    // A link in the state's place is none of the machine's: what it leads to is never mapped.
    int fd = ::open(state_file(machine).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) != sizeof(HardwareState)) {
        close(fd);
        return nullptr;
    }
    void* map = mmap(nullptr, sizeof(HardwareState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return nullptr;
    auto* state = static_cast<HardwareState*>(map);
    if (state->magic != kMagic || state->version != kVersion ||
        state->size != sizeof(HardwareState)) {
        munmap(map, sizeof(HardwareState));
        return nullptr;
    }
    return std::unique_ptr<HardwareMapping>(new HardwareMapping(state, sizeof(HardwareState)));
}

HardwareMapping::~HardwareMapping() {
    munmap(state_, size_);
}

// EOWNERDEAD still means that the lock was obtained. It must be marked consistent before it is
// unlocked, or every later lock attempt fails. The state may be half changed then, which
// abandoned() lets the holder find out. The mapping must outlive the Lock.
HardwareMapping::Lock::Lock(HardwareMapping& m) : m_(m) {
    int rc = pthread_mutex_lock(&m_.state_->mutex);
    if (rc == EOWNERDEAD) {
        abandoned_ = true;
        pthread_mutex_consistent(&m_.state_->mutex);
    }
}

HardwareMapping::Lock::~Lock() {
    pthread_mutex_unlock(&m_.state_->mutex);
}

}  // namespace platform::sim

namespace platform::sim {

namespace {
std::atomic<bool> g_hardware_changed{false};
}  // namespace

void hardware_changed() {
    g_hardware_changed = true;
}

namespace {

// The state of the machine this process runs on, mapped again when needed; `left` and `taken`
// receive the mappings let go of and taken up.
std::shared_ptr<HardwareMapping> map_current(std::shared_ptr<HardwareMapping>& left,
                                             std::shared_ptr<HardwareMapping>& taken,
                                             std::filesystem::path& left_dir,
                                             std::filesystem::path& dir) {
    // Mapped again when this process moved to another machine (a test selects one) or the
    // state was retired (the machine powered off or anew). A state file removed by hand is
    // noticed at the next look at the file, at most a second later.
    static std::mutex mutex;
    static std::uint64_t mapped_generation = 0;
    static ino_t mapped_inode = 0;
    static std::shared_ptr<HardwareMapping> mapping;
    static std::filesystem::path mapped_dir;
    static std::chrono::steady_clock::time_point checked;
    std::lock_guard lock(mutex);
    left_dir = mapped_dir;
    if (g_hardware_changed.exchange(false)) left = std::exchange(mapping, nullptr);
    auto now = std::chrono::steady_clock::now();
    std::uint64_t generation = base::machine_generation();
    if (mapping && !mapping->retired() && generation == mapped_generation &&
        now - checked < std::chrono::seconds(1))
        return mapping;
    dir = machine_dir();
    checked = now;
    struct stat st {};
    if (::stat(state_file(dir).c_str(), &st) != 0) {
        if (mapping) left = std::exchange(mapping, nullptr);
        return nullptr;
    }
    if (!mapping || mapping->retired() || generation != mapped_generation ||
        st.st_ino != mapped_inode) {
        if (mapping) left = mapping;
        mapping = HardwareMapping::open(dir);
        taken = mapping;
        mapped_dir = dir;
        mapped_generation = generation;
        mapped_inode = st.st_ino;
    }
    return mapping;
}

}  // namespace

std::shared_ptr<HardwareMapping> current_hardware() {
    std::shared_ptr<HardwareMapping> left, taken;
    std::filesystem::path left_dir, dir;
    auto mapping = map_current(left, taken, left_dir, dir);
    // The one place a program starts using its machine, out of the lock above.
    release_machine(left.get(), left_dir);
    hold_machine(taken.get(), dir);
    return mapping;
}

}  // namespace platform::sim
