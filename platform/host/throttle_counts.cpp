#include "host/throttle_counts.h"

#include "host/processors.h"

namespace platform::host {

ThrottleFiles find_throttle_counts(HostFiles& files, std::uint32_t cpu) {
    const std::string dir = cpu_folder(cpu) + "/thermal_throttle/";
    ThrottleFiles out;
    if (files.exists(dir + "core_throttle_count")) out.core = dir + "core_throttle_count";
    if (files.exists(dir + "package_throttle_count")) out.package = dir + "package_throttle_count";
    return out;
}

bool throttle_moved(ThrottleWatch& watch, std::optional<std::uint64_t> core,
                    std::optional<std::uint64_t> package, std::int64_t now_ms) {
    // Both watches take their count, so that neither misses a change behind the other.
    const bool core_moved = core && moved_recently(watch.core, *core, now_ms);
    const bool package_moved = package && moved_recently(watch.package, *package, now_ms);
    return core_moved || package_moved;
}

}  // namespace platform::host
