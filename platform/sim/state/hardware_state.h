// The hardware of a powered machine: one memory-mapped state file that every process of the
// machine maps, guarded by a process-shared robust mutex (an owner that dies does not wedge it).
// It holds the processors (identity, model-specific registers, temperature), the chipset, the
// thermal zones, the power policies, the ports, the drivers that run, their request logs, the
// processes' affinities and the faults injected for tests.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/sim/profile.h"
#include "sim/state/holder_table.h"
#include "sim/state/process_table.h"
#include "sim/state/request_ring.h"

namespace platform::sim {

inline constexpr std::uint32_t kMaxProcessors = 32;
inline constexpr std::uint32_t kMaxDrivers = 8;
inline constexpr std::uint32_t kMaxFaults = 16;
inline constexpr std::uint32_t kMaxZones = 11;
inline constexpr std::uint32_t kMaxPorts = 8;
inline constexpr std::uint32_t kMaxIoDescriptors = 4;
inline constexpr std::uint32_t kMaxEvents = 32;
inline constexpr std::uint32_t kPlayedEventsKept = 16;
inline constexpr std::uint32_t kMaxFanLevels = 10;
inline constexpr std::size_t kSystemPolicySize = 232;
inline constexpr std::size_t kProcessorPolicySize = 76;
inline constexpr std::int32_t kEveryPowerCall =
    -1;  // the power fault's level when it counts every call

// What slowed a busy processor below what it could run at.
enum class ThrottleCause : std::uint32_t {
    None,
    ThermalMonitor,
    PassiveCooling,
    FanTolerance,  // passive cooling mode slowing the processors to keep the fan off
    ForcedThrottle,
    DynamicThrottle,
    BatteryPolicy,  // a power policy's throttle while on battery
    ClockModulation,
    PinnedFrequency,  // a frequency pinned from the lab
    FrequencyCap,     // a limit the OS or the firmware set below the top (a host's cpufreq)
};

// When a processor was first slowed under load: the cause, the die's temperature and the
// machine's clock then (machine_clock_seconds: a simulated machine's model seconds since
// power-on).
struct ThrottleSpell {
    ThrottleCause cause;
    double temperature_c, model_s;
};

struct ProcessorState {
    char vendor[16];  // 12 characters and a zero
    char brand[48];
    std::uint32_t family, model, stepping, type;
    std::uint32_t apic_id;
    std::uint32_t max_leaf, features_edx, features_ecx;
    std::uint32_t logical_per_package, cores_per_package;
    std::uint32_t cpuid_available;
    std::uint64_t msr_clock_modulation;   // 0x19A
    std::uint64_t msr_thermal_interrupt;  // 0x19B
    std::uint64_t msr_thermal_flags;      // 0x19C, but for the readout the temperature gives
    std::uint64_t msr_platform_id;        // 0xEE
    std::uint64_t msr_misc_enable;        // 0x1A0
    std::uint32_t tjmax_c;
    double temperature_c;
    std::uint32_t max_mhz;       // the top operating point
    std::uint32_t tm_active;     // the Thermal Monitor throttles the processor now
    double tm_share;             // while it does, the share of the top point that holds TjMax
    std::uint32_t zelka_set_up;  // the processor API driver measures this processor
    double load;                 // the share of the core its workloads keep busy, 0..1
    std::uint32_t idle_state;    // the current idle state: 0 busy, else the deepest reached
    // Readings pinned by hand or by a test; the model goes on underneath.
    std::int32_t forced_dts, forced_mhz, forced_tm, forced_duty;  // -1: not pinned
    // Model seconds since power-on when the processor first got busy and first ran slower than
    // its top point while busy; -1: not yet.
    double first_busy_s, first_throttle_s;
    // What first slowed the processor since power-on, and in its latest busy spell (from the
    // moment it got busy until it idles again: a Thermal Monitor that lets go and engages again
    // within it is the same slowing); `busy_now` tells that spell goes on.
    std::uint32_t busy_now;
    ThrottleSpell first_spell, latest_spell;
};

// What the model remembers of a workload process between two measurements.
struct WorkloadSample {
    std::uint32_t pid;
    std::uint64_t start_time;
    double cpu_seconds;
    std::uint64_t seen_us;
};

// A change of the machine's surroundings at a model time: a scripted thermal story.
enum class EventKind : std::uint32_t { None, Ambient, Fan, Vents, Power };
struct EventState {
    EventKind kind;
    double at_s;   // model seconds since power-on
    double value;  // degrees; fan 0 failed, 1 running; the vents' factor; power 1 AC, 0 battery
};

// The events applied since power-on: their count, and the last of them in a ring (event number
// n, from 1, at n % kPlayedEventsKept) with the model time each applied at. Programs that follow
// the machine compare the count with the one they saw; it is written under the state's mutex
// and read without it.
struct PlayedEventRing {
    std::uint32_t count;
    EventState last[kPlayedEventsKept];
};

// The fan of the package heat sinks. Its levels switch at its zone's active trip points,
// hottest first, so level 0 is the fastest.
struct FanState {
    std::uint32_t level_count;
    double levels_c_per_w[kMaxFanLevels];  // heat sink to ambient at each level
    double levels_rpm[kMaxFanLevels];      // the speed the embedded controller sets at each
    std::uint32_t zone;
    double hysteresis_c;
    std::uint32_t failed;
    double vent_factor;  // blocked vents multiply every cooling resistance
    std::int32_t level;  // -1: off
    // In passive cooling mode with a fan throttle tolerance, the share of their top point the
    // zone's processors are slowed to before the fan may run (1: not slowed).
    double holding_share;
};

struct ThermalState {
    double ambient_c, r_c_per_w, c_j_per_c, idle_w, dynamic_w, acceleration, tm_hysteresis_c;
    double sink_c_per_w, sink_j_per_c;  // heat sink to ambient with the fan still; its capacity
    double spreader_c_per_w, spreader_j_per_c;  // the shared die and spreader to the heat sink
    double idle_state_w[4];  // a package's power in C1 to C4 (idle_w < 0); else idle_w a core
    double top_v, lowest_v;  // the core voltage at the top and the lowest operating point
    double leakage_w, leakage_doubling_c;  // a busy core's leakage at 100 C; its doubling
    std::uint32_t idle_cstate;
    std::uint32_t measured_load;    // heat follows the host CPU time a workload got, not its life
    std::uint64_t model_time_us;    // the wall-clock time the model has reached
    std::uint64_t load_time_us;     // when the workloads' loads were measured last
    double model_s;                 // model seconds since power-on
    double sink_c[kMaxProcessors];  // each package's heat sink
    double spreader_c[kMaxProcessors];  // each package's shared die and heat spreader
    FanState fan;
    EventState events[kMaxEvents];  // in the order given; applied once their time has come
    PlayedEventRing played;
    WorkloadSample samples[64];
};

struct OsState {
    std::uint32_t platform_id, major, minor, build;
    char service_pack[128];
    std::uint32_t extended;  // the extended record can be read
    std::uint32_t product_type, suite_mask, service_pack_major, service_pack_minor;
    std::uint32_t version_fails;
};

// The power hardware the power manager reports on.
struct PowerHardwareState {
    std::uint32_t sleep_states;  // bit n: S(n) supported, n 1 to 5
    std::uint32_t passive_cooling;
    std::uint32_t processor_min_throttle;  // percent
    std::uint32_t battery_present;
    std::uint32_t battery_capacity_mwh, battery_percent;
};

// The power-management function on bus 0 and its processor block. The block is the package's:
// one control register (P_CNT) for every processor.
struct ChipsetState {
    std::uint32_t vendor_id, device_id, modulation, pm_base, duty_offset, duty_width;
    std::uint32_t pci_device, pci_function;
    std::uint32_t processor_control;  // P_CNT, the I/O port pm_base + 0x10
};

// A running driver: the service that started it and the device it exposes.
struct DriverState {
    std::uint32_t in_use;
    char service[64];
    char device[64];
    char stand_in[16];
};

// A control code made to fail `remaining` more times (-1: until cleared).
struct FaultState {
    std::uint32_t in_use;
    std::uint32_t code;
    std::int32_t remaining;
};

// Calls made to fail (thread starts, WMI opens, power-information calls): after `skip` more
// calls succeed, `remaining` fail (-1: until cleared).
struct CallFaultState {
    std::int32_t skip;
    std::int32_t remaining;
};

// Whether the call being made now fails; uses up one call. The caller holds the lock.
inline bool take_call(CallFaultState& f) {
    if (f.remaining == 0) return false;
    if (f.skip > 0) {
        --f.skip;
        return false;
    }
    if (f.remaining > 0) --f.remaining;
    return true;
}

// An ACPI thermal zone: what its WMI instance reports, and its temperature, which lags
// behind the processors it sits near.
struct ZoneState {
    char name[64];  // UTF-8, "\_TZ.THRM"
    double ambient_c;
    double temperature_c;
    std::uint32_t tc1, tc2, processors, sampling_period;
    std::uint32_t passive, critical;  // tenths of a kelvin; 0: the zone has none
    std::uint32_t active_count;
    std::uint32_t active[10];
    std::uint32_t fixed_size;  // the layout of its WMI node
    // The OS's passive cooling of the zone's processors: the share of their top point it lets
    // them run at, the temperature of its last sample and when it samples next (model seconds).
    double passive_share, last_sample_c, next_sample_s;
};

struct IoRangeState {
    std::uint32_t readable, base, end;
};

struct PortConfigState {
    std::uint32_t present, count;
    IoRangeState io[kMaxIoDescriptors];
};

// A device of the Ports class. Texts are Windows-1252; an empty one is a property the device
// does not have.
struct PortState {
    char name[16];  // "LPT1", "COM1"
    char friendly_name[128], description[128], class_name[64], class_guid[48];
    std::uint32_t property_error[4];  // friendly name, description, class, class GUID
    std::uint32_t status, problem, status_unreadable, no_display_class;
    PortConfigState configs[3];  // allocated, forced, boot
    std::uint32_t opens, open_error;
    std::int32_t holder_pid;  // the process holding the port open; 0: nobody
};

// The clock-modulation register of a host processor as it was before this machine first wrote
// it, and the program that wrote it: put back where it differs when that program's run ends,
// when it died (found by the next program or by a power-off) and at power-off.
struct KeptModulation {
    std::uint32_t kept;  // 0: nothing was written
    std::uint32_t holder_pid;
    std::uint64_t holder_start_time;
    std::uint64_t value;
};

inline constexpr std::size_t kHostWatchBytes = 16384;
inline constexpr std::size_t kHostRootBytes = 512;

// A machine whose hardware readings are the running kernel's (booted with --host): where its
// files are read, the host processor behind each simulated one, the counts every reader shares
// (a plain record of the host readers, kept here as bytes so that the state's room need not
// see them), the registers it changed and its clock.
struct HostBackingState {
    std::uint32_t backed;
    std::uint32_t host_cpu[kMaxProcessors];
    char root[kHostRootBytes];  // UTF-8, zero-terminated
    KeptModulation modulation[kMaxProcessors];
    std::int64_t powered_on_ms;         // on the monotonic clock
    std::int64_t read_at_ms;            // the last read of the host, on that clock; 0: read next
    double clock_s;                     // seconds from power-on to that read
    std::uint32_t mhz[kMaxProcessors];  // each processor's frequency at that read; 0: none
    // Whether the host shows anything that tells why each processor was slowed.
    std::uint32_t slowing_told[kMaxProcessors];
    alignas(8) unsigned char watches[kHostWatchBytes];
};

struct HardwareState {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t size;
    std::uint32_t retired;  // set when the machine powered off or anew: map the file again
    pthread_mutex_t mutex;
    std::uint32_t processor_count;
    std::uint32_t ac_power;
    std::uint32_t administrator;  // the user of the machine is an administrator
    ProcessorState processors[kMaxProcessors];
    ChipsetState chipset;
    ThermalState thermal;
    OsState os;
    std::uint32_t power_status_fails;  // the OS's power status cannot be read
    std::uint8_t processor_policy[2]
                                 [kProcessorPolicySize];  // the processor power policy, AC and DC
    std::uint32_t resume_sequence;  // counts the resumes from standby delivered to programs
    std::uint32_t broadcast_wake;   // moves at each resume and when a watch stops: watches sleep
                                    // on it
    DriverState drivers[kMaxDrivers];
    FaultState faults[kMaxFaults];
    CallFaultState thread_fault, wmi_fault, power_fault;
    std::uint32_t zone_count;
    ZoneState zones[kMaxZones];
    std::uint8_t system_policy[2][kSystemPolicySize];  // the system power policy, AC and DC
    std::uint32_t port_count;
    PortState ports[kMaxPorts];
    PowerHardwareState power;
    std::int32_t power_fault_level;  // the one power-information level power_fault counts, or
                                     // kEveryPowerCall
    ProcessTable processes;          // the affinity each process of the machine set
    RequestRings requests;           // what the drivers were asked, the latest of it
    HolderTable holders;             // the programs that use the machine
    HostBackingState host;           // backed 0: the thermal model's readings
};

class HardwareMapping {
public:
    // The state of a powered machine; null when the machine is off or its state is damaged.
    static std::unique_ptr<HardwareMapping> open(const std::filesystem::path& machine);
    // Writes a new state file, its hardware filled in by `fill` in zeroed memory (the machine
    // powers on); the state it replaces is retired.
    static bool create(const std::filesystem::path& machine,
                       const std::function<void(HardwareState&)>& fill);
    // Removes the state file (the machine powers off) and retires the state it held.
    static void remove(const std::filesystem::path& machine);
    // Removes what a create() killed midway left: the caller holds the machine's lock, which
    // every create() is made under.
    static void remove_abandoned(const std::filesystem::path& machine);
    // Whether this state was replaced or removed since it was mapped.
    bool retired() const;
    ~HardwareMapping();

    // Holds the state's mutex; `abandoned` tells that the last owner died holding it.
    class Lock {
    public:
        explicit Lock(HardwareMapping& m);
        ~Lock();
        bool abandoned() const { return abandoned_; }

    private:
        HardwareMapping& m_;
        bool abandoned_ = false;
    };

    HardwareState& state() { return *state_; }

private:
    HardwareMapping(HardwareState* state, std::size_t size) : state_(state), size_(size) {}
    HardwareState* state_;
    std::size_t size_;
};

// Moves `broadcast_wake` and wakes every watch that sleeps on it, in every process.
void wake_broadcast_watches(HardwareState& state);

// The state of the machine this process runs on, mapped once per process; null when off.
std::shared_ptr<HardwareMapping> current_hardware();
void hardware_changed();  // this process powered a machine on or off: map it anew

}  // namespace platform::sim
