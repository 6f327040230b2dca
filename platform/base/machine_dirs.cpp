#include "platform/machine_dirs.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

namespace platform::base {
namespace {

namespace fs = std::filesystem;

std::mutex g_selected_mutex;
fs::path g_selected;
// KELVO_MACHINE made absolute, read at the first question after start or after a selection:
// asked many times a poll, and a program's environment does not change under it.
bool g_environment_read = false;
fs::path g_environment_dir;  // empty when it names none
std::atomic<std::uint64_t> g_generation{1};

const fs::path& environment_dir_locked() {
    if (!g_environment_read) {
        const char* env = std::getenv("KELVO_MACHINE");
        g_environment_dir = env && *env ? fs::absolute(env) : fs::path{};
        g_environment_read = true;
    }
    return g_environment_dir;
}

}  // namespace

fs::path default_machine_dir() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        return fs::path(state) / "kelvo" / "machine";
    const char* home = std::getenv("HOME");
    // An unset or empty HOME gives /tmp/.local/state/kelvo/machine.
    return fs::path(home && *home ? home : "/tmp") / ".local" / "state" / "kelvo" / "machine";
}

fs::path machine_dir() {
    std::lock_guard lock(g_selected_mutex);
    if (!g_selected.empty()) return g_selected;
    if (const fs::path& env = environment_dir_locked(); !env.empty()) return env;
    return default_machine_dir();
}

std::uint64_t machine_generation() {
    return g_generation.load(std::memory_order_acquire);
}

void select_machine_dir(const fs::path& dir) {
    std::lock_guard lock(g_selected_mutex);
    g_selected = dir.empty() ? dir : fs::absolute(dir);
    g_environment_read = false;
    g_generation.fetch_add(1, std::memory_order_acq_rel);
}

std::string default_machine_note(const std::string& program) {
    {
        std::lock_guard lock(g_selected_mutex);
        if (!g_selected.empty()) return {};
    }
    if (const char* env = std::getenv("KELVO_MACHINE"); env && *env) return {};
    return program + ": on the per-user machine " + default_machine_dir().string() +
           " (--machine DIR or KELVO_MACHINE=DIR selects another)";
}

fs::path hive_file(const fs::path& machine, bool local_machine) {
    return machine / "registry" / (local_machine ? "HKLM.reg" : "HKCU.reg");
}
fs::path objects_dir(const fs::path& machine) {
    return machine / "objects";
}
fs::path debug_dir(const fs::path& machine) {
    return machine / "debug";
}
fs::path drive_dir(const fs::path& machine, char letter) {
    char lower = static_cast<char>(letter | 0x20);
    if (lower == host_drive_letter) return "/";
    return machine / (std::string("drive_") + lower);
}
fs::path state_file(const fs::path& machine) {
    return machine / "hardware.state";
}
fs::path profile_copy(const fs::path& machine) {
    return machine / "profile.toml";
}

}  // namespace platform::base
