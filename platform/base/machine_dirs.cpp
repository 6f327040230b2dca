#include "platform/machine_dirs.h"

#include <cstdlib>
#include <mutex>
#include <string>

namespace platform::base {
namespace {

namespace fs = std::filesystem;

std::mutex g_selected_mutex;
fs::path g_selected;
std::string g_environment_value;  // KELVO_MACHINE when it was last looked at
fs::path g_environment_dir;

}  // namespace

fs::path default_machine_dir() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        return fs::path(state) / "kelvo" / "machine";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".local" / "state" / "kelvo" / "machine";
}

fs::path machine_dir() {
    std::lock_guard lock(g_selected_mutex);
    if (!g_selected.empty()) return g_selected;
    // Asked many times a poll: the environment's value is made absolute once for each it takes.
    if (const char* env = std::getenv("KELVO_MACHINE"); env && *env) {
        if (g_environment_value != env || env[0] != '/') {
            g_environment_value = env;
            g_environment_dir = fs::absolute(env);
        }
        return g_environment_dir;
    }
    return default_machine_dir();
}

bool is_machine_dir(const fs::path& dir) {
    {
        std::lock_guard lock(g_selected_mutex);
        if (!g_selected.empty()) return g_selected.native() == dir.native();
        const char* env = std::getenv("KELVO_MACHINE");
        if (env && env[0] == '/') return dir.native() == env;  // absolute already: as named
    }
    return machine_dir().native() == dir.native();
}

void select_machine_dir(const fs::path& dir) {
    std::lock_guard lock(g_selected_mutex);
    g_selected = dir.empty() ? dir : fs::absolute(dir);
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
