// Machine profiles: TOML files describing the simulated platform. Sections are added as the
// simulated hardware grows; every key not known here is refused, so a mistyped key shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::sim {

struct ProcessorProfile {
    std::string vendor = "GenuineOrvan";
    std::uint32_t family = 6;
    std::uint32_t model = 14;
    std::uint32_t stepping = 8;
    std::uint32_t count = 2;  // logical processors, 1..32
    std::string brand;        // the brand string of the extended leaves; empty: none
};

struct OsProfile {
    std::string name = "Windows XP Professional";
    std::uint32_t major = 5;
    std::uint32_t minor = 1;
    std::uint32_t build = 2600;
    std::uint32_t platform_id = 2;  // the NT family
    std::string service_pack = "Service Pack 2";
};

struct ThermalZoneProfile {
    std::string name;  // the zone's instance name, "\_TZ.THRM"
    double ambient_c = 30.0;
    double passive_c = 90.0;
    double critical_c = 100.0;
};

struct Profile {
    std::string name;         // the profile's file name without extension
    std::string description;  // one line for status
    ProcessorProfile processor;
    OsProfile os;
    bool administrator = true;
    bool ac_power = true;
    std::vector<ThermalZoneProfile> thermal_zones;
    std::string source;  // the TOML text, kept with the machine so it can power on again
};

struct LoadedProfile {
    std::optional<Profile> profile;
    std::string error;  // when no profile: what is wrong, with the file and key
};

LoadedProfile parse_profile(const std::string& toml_text, const std::string& name);
LoadedProfile load_profile_file(const std::filesystem::path& file);

// A NAME is looked up in the shipped profiles folders; anything with a slash or ending in
// ".toml" is a file.
LoadedProfile load_profile(const std::string& name_or_file);

std::vector<std::filesystem::path> profile_dirs();  // shipped profile folders, searched in order
inline constexpr const char* kDefaultProfile = "default";

}  // namespace platform::sim
