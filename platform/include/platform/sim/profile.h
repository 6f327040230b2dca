// Machine profiles: TOML files describing the simulated platform. Sections are added as the
// simulated hardware grows; every key not known here is refused, so a mistyped key shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform::sim {

struct ProcessorProfile {
    std::string vendor = "GenuineOrvan";
    std::uint32_t family = 6;
    std::uint32_t model = 14;
    std::uint32_t stepping = 8;
    std::uint32_t type = 0;
    std::uint32_t count = 2;  // logical processors, 1..32
    std::string brand;        // the brand string of the extended leaves; empty: none
    std::uint32_t max_leaf = 10;
    std::uint32_t features_edx = 0xBFE9FBFF;  // leaf 1 EDX: with TM (29), HTT (28), ACPI (22)
    std::uint32_t features_ecx = 0x0000C1A9;  // leaf 1 ECX
    std::uint32_t logical_per_package = 2;    // leaf 1 EBX bits 23-16
    std::uint32_t cores_per_package = 2;      // leaf 4 EAX bits 31-26, plus one
    bool tjmax_85 = false;                    // bit 30 of MSR 0xEE: an 85 degree part
    bool cpuid_available = true;              // the EFLAGS ID bit can be changed
    std::uint32_t max_mhz = 2000;             // the top operating point
    bool thermal_monitor = true;              // the Thermal Monitor is enabled (MSR 0x1A0 bit 3)
    std::uint32_t thermal_interrupt = 0;      // MSR 0x19B: interrupt enables and thresholds
};

// The chipset's on-demand clock modulation through the processor block.
struct ChipsetProfile {
    std::uint32_t vendor_id = 0x1A2B;  // PCI ids of the power-management device
    std::uint32_t device_id = 0x27B9;
    bool modulation = true;          // supports on-demand clock modulation
    std::uint32_t pm_base = 0x1000;  // ACPI I/O base; the processor block is at +0x10
    std::uint32_t duty_offset = 1;   // the duty field of the processor block's control register
    std::uint32_t duty_width = 3;
    std::uint32_t pci_device = 31;  // where the function sits on bus 0
    std::uint32_t pci_function = 0;
};

// Where the firmware's tables say the processor block is.
enum class BlockSource { Processor, Ptc, None };  // the processor objects, their _PTC, nowhere

// The ACPI tables the firmware hands the OS: a FADT and a DSDT built from the machine, or
// tables dumped from a real machine's firmware taken byte for byte.
struct AcpiProfile {
    BlockSource pblk = BlockSource::Processor;
    std::uint32_t fadt_revision = 3;           // 3: the 244-byte layout, 2: the 129-byte one
    std::optional<std::uint32_t> duty_offset;  // the FADT's duty field; default: the chipset's
    std::optional<std::uint32_t> duty_width;   // 0: the platform offers no chipset modulation
    std::uint32_t ptc_bit_width = 32;
    std::uint32_t ptc_bit_offset = 0;
    std::string oem_id = "ORVAN";        // at most 6 characters
    std::string oem_table_id = "K2000";  // at most 8
    std::string fadt_file, dsdt_file;    // binary tables; relative to the profile's folder
};

// The fan of the heat sinks: its levels, fastest first, switch on at the active trip points of
// its thermal zone, hottest first. A zone without active trip points leaves it at its fastest.
struct FanProfile {
    std::vector<double> levels_c_per_w{1.36, 1.8};  // heat sink to ambient at each level
    std::vector<double> levels_rpm{4200, 2600};     // the fan's speed at each level
    std::uint32_t zone = 0;                         // its thermal zone, an index of the list
    double hysteresis_c = 5.0;  // a level goes off this far below the trip point that started it
    bool failed = false;        // it never turns: the heat sink cools as with the fan still
    double vent_factor = 1.0;   // blocked vents: every cooling resistance times this
};

// Per package a die node per processor, coupled through r_c_per_w to the package's heat sink,
// which the fan couples to the ambient (see the model's file for the equations).
struct ThermalProfile {
    double idle_c = 45.0;       // each core's temperature when the machine powers on
    bool out_of_range = false;  // the sensors report readings outside their range
    double ambient_c = 35.0;
    double r_c_per_w = 0.2;  // a core's die to the package's shared die and heat spreader
    double c_j_per_c = 0.1;  // a core's die: its heat capacity (tens of milliseconds with R)
    double spreader_c_per_w = 0.25;  // the shared die and spreader to the heat sink
    double spreader_j_per_c = 6.0;   // its capacity: a time constant of seconds
    double sink_c_per_w = 8.0;       // heat sink to ambient in still air (fan stopped or failed);
                                     // 0: no heat sink, each die cools straight to the ambient
    double sink_j_per_c = 60.0;      // the heat sink's capacity: a time constant of minutes
    double idle_w = -1;              // a core's idle power in every idle state; < 0: per idle state
    double idle_c1_w = 3.3;          // a package's power in C1 (and C2)
    double idle_c3_w = 2.5;          // in C3, deep sleep
    double idle_c4_w = 0.8;          // in C4, deeper sleep
    double dynamic_w = 20.0;         // a core's dynamic power at the full workload level at the top
                                     // operating point; it scales with the clock times the voltage
                                     // squared
    double top_v = 1.25;             // the core voltage at the top operating point
    double lowest_v = 0.92;          // at the lowest (half the clock): 0.27 of the dynamic power
    double leakage_w = 2.5;          // a busy core's leakage power at 100 C
    double leakage_doubling_c = 20.0;  // the leakage doubles every this many degrees
    double acceleration = 1.0;         // model seconds per wall-clock second
    // What a workload's heat follows: its level while its process lives and is not stopped
    // (false, the default: the same on any host), or its level times the share of host CPU time
    // its process got (true: profile key load = "measured").
    bool measured_load = false;
    double tm_hysteresis_c = 3.0;   // the Thermal Monitor lets go this far below TjMax
    std::uint32_t idle_cstate = 2;  // the deepest idle state an idle core reaches (C3)
    FanProfile fan;
};

// A change of the surroundings at a model time ([[event]]): exactly one of its keys.
struct EventProfile {
    double at_s = 0;  // model seconds after power-on (in a file given to play: after it starts)
    enum class Kind { Ambient, Fan, Vents, Power } kind = Kind::Ambient;
    double value = 0;  // degrees; fan 0 failed, 1 running; the vents' factor; power 1 AC, 0 battery
};

struct OsProfile {
    std::string name = "Windows XP Professional";
    std::uint32_t major = 5;
    std::uint32_t minor = 1;
    std::uint32_t build = 2600;
    std::uint32_t platform_id = 2;  // the NT family
    std::string service_pack = "Service Pack 2";
    // The extended version record; an OS without one gives the plain record only.
    bool extended = true;
    std::uint32_t product_type = 1;     // 1 workstation, 2 domain controller, 3 server
    std::uint32_t suite_mask = 0x0100;  // single user
    std::uint32_t service_pack_major = 2;
    std::uint32_t service_pack_minor = 0;
    // HKLM\SYSTEM\CurrentControlSet\Control\ProductOptions "ProductType"; empty: no such value.
    std::string product_options = "WINNT";
    bool version_fails = false;  // the version cannot be read at all
};

// An ACPI thermal zone. Its temperature lags behind the processors it sits near: it moves
// toward its ambient plus a share of their rise above the machine's ambient.
struct ThermalZoneProfile {
    std::string name;  // the zone's instance name, "\_TZ.THRM"
    // The air round its sensor: the room's (thermal.ambient_c) unless given; a zone never reads
    // below the room, so a lower figure is raised to it (zone_air_warnings says so).
    std::optional<double> ambient_c;
    double passive_c = 90.0;  // trip points; 0 or below: the zone has none (reads as 0)
    double critical_c = 100.0;
    std::vector<double> active_c;  // active trip points, hottest first; at most 10
    std::uint32_t tc1 = 2;         // the passive cooling's thermal constants
    std::uint32_t tc2 = 5;
    std::optional<std::uint32_t> processors;  // the mask passive cooling acts on; default: all
    std::uint32_t sampling_period = 50;       // tenths of a second
    std::optional<bool> fixed_size;  // its WMI node's layout; default: fixed for even zones
};

// The parts of the power policies a profile may give, per power source.
struct PowerPolicyProfile {
    std::uint32_t dynamic_throttle =
        3;  // PO_THROTTLE_ADAPTIVE, in the system and processor policies
    std::uint32_t forced_throttle = 100;  // percent of the top operating point
    std::uint32_t min_throttle = 50;
    std::uint32_t fan_throttle_tolerance = 100;
};

// The machine's power hardware as the power manager reports it.
struct PowerHardwareProfile {
    std::vector<std::uint32_t> sleep_states{1, 3, 4, 5};  // the S-states supported, 1 to 5
    bool passive_cooling = false;                         // cooling_mode = "passive"
    std::uint32_t processor_min_throttle = 50;            // percent the processors throttle down to
    bool battery = true;
    std::uint32_t battery_capacity_mwh = 45000;  // full charge
    std::uint32_t battery_percent = 100;         // the charge left; below 100 it charges on AC
};

// A device of the Ports class, as the device manager shows it. Texts given as "" are
// properties the device does not have.
struct IoRangeProfile {
    bool readable = true;  // false: the descriptor's data cannot be read
    std::uint32_t base = 0, end = 0;
};
using IoConfigProfile =
    std::optional<std::vector<IoRangeProfile>>;  // nullopt: no such configuration

inline constexpr const char* kPortsClassGuid = "{4D36E978-E325-11CE-BFC1-08002BE10318}";

struct PortProfile {
    std::string name;  // its DOS device name, "LPT1", "COM1"; LPTn are the parallel ports
    std::string friendly_name, description;
    std::string class_name = "Ports";
    std::string class_guid = kPortsClassGuid;
    // Property reads failing with an error of their own: friendly name, description, class
    // name, class GUID (0: read as given).
    std::uint32_t property_error[4] = {};
    std::uint32_t status = 0x0100200A;  // started, driver loaded, can be disabled
    std::uint32_t problem = 0;
    bool status_unreadable = false;
    bool no_display_class = false;  // the class key holds NoDisplayClass
    IoConfigProfile allocated, forced, boot;
    bool opens = true;             // LPTn: opening it succeeds
    std::uint32_t open_error = 2;  // else this error (ERROR_FILE_NOT_FOUND)
};

// A machine whose processors, sensors, fans, zones, firmware tables and power source are the
// running kernel's (booted with --host); its kernel files are read under `root`.
struct HostProfile {
    bool backed = false;
    std::string root = "/";  // "[host] root = DIR": a fixture tree standing in for "/"
};

struct Profile {
    std::string name;         // the profile's file name without extension
    std::string description;  // one line for status
    ProcessorProfile processor;
    ChipsetProfile chipset;
    ThermalProfile thermal;
    std::vector<EventProfile> events;
    OsProfile os;
    bool administrator = true;
    bool ac_power = true;
    std::vector<ThermalZoneProfile> thermal_zones;
    PowerPolicyProfile ac_policy;
    PowerPolicyProfile dc_policy{2, 100, 25, 80};
    PowerHardwareProfile power;
    std::vector<PortProfile> ports;
    AcpiProfile acpi;
    HostProfile host;
    std::string source;         // the TOML text, kept with the machine so it can power on again
    std::filesystem::path dir;  // the profile file's folder; empty: the current directory
};

// A table file of the profile, resolved against the profile's folder.
PLATFORM_API std::filesystem::path profile_file_path(const Profile& profile,
                                                     const std::string& file);

struct LoadedProfile {
    std::optional<Profile> profile;
    std::string error;  // when no profile: what is wrong, with the file and key
};

// A profile or a story of events is a few KiB: a larger file is refused unread.
inline constexpr std::uintmax_t kMostProfileBytes = 1 << 20;

PLATFORM_API LoadedProfile parse_profile(const std::string& toml_text, const std::string& name);

// A file of [[event]] tables, as `kelvo-sim play` takes it.
struct LoadedEvents {
    std::vector<EventProfile> events;
    std::string error;  // empty when read
};
PLATFORM_API LoadedEvents parse_events(const std::string& toml_text, const std::string& name);
PLATFORM_API LoadedProfile load_profile_file(const std::filesystem::path& file);

// A NAME is looked up in the shipped profiles folders; anything with a slash or ending in
// ".toml" is a file.
PLATFORM_API LoadedProfile load_profile(const std::string& name_or_file);

// The profile as a whole TOML file: every key of every section at the value the machine gets,
// the reader's defaults written out, so that it reads back as the same machine.
PLATFORM_API std::string profile_template(const Profile& profile);

// The shipped profile folders, searched in order.
PLATFORM_API std::vector<std::filesystem::path> profile_dirs();
inline constexpr const char* kDefaultProfile = "default";

// The zones whose ambient_c is below the room's: each is raised to the room at boot.
PLATFORM_API std::vector<std::string> zone_air_warnings(const Profile& profile);

}  // namespace platform::sim
