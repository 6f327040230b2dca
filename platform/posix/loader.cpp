/*
 * Loads shared libraries from the executable's directory and counts their users by full path. The
 * first load opens the library and runs its entry point, if it has one; later loads only raise the
 * count, and the free that brings it to zero runs the detach call and closes the handle.
 */
#include "platform/loader.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/os.h"

namespace platform::loader {
namespace {

using Entry = int (*)(std::uint32_t);

constexpr std::uint32_t kErrorModNotFound = 126;
constexpr std::uint32_t kErrorDllInitFailed = 1114;

struct Loaded {
    void* handle;
    int count;
};

std::mutex g_mutex;  // the loader's lock: entry points run under it, as the OS's do
std::map<std::string, Loaded> g_loaded;

Entry entry_of(void* handle) {
    return reinterpret_cast<Entry>(dlsym(handle, kEntryPoint));
}

}  // namespace

Module load_library(const std::string& file_name) {
    if (file_name.find('/') != std::string::npos || file_name.find('\\') != std::string::npos) {
        os::set_last_error(kErrorModNotFound);
        return nullptr;
    }
    std::string path = (os::executable_dir() / file_name).string();
    std::lock_guard lock(g_mutex);
    if (auto it = g_loaded.find(path); it != g_loaded.end()) {
        ++it->second.count;
        return it->second.handle;
    }
    // RTLD_NOW makes unresolved functions fail here, not at a later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        os::set_last_error(kErrorModNotFound);
        return nullptr;
    }
    if (Entry entry = entry_of(handle)) {
        // Cleared so that an old error is not taken for the entry point's own.
        os::set_last_error(0);
        if (!entry(kProcessAttach)) {
            // Read before the detach call, which may overwrite it; a reason of 5 is reported as 5,
            // 0 as 1114.
            std::uint32_t reason = os::last_error();
            entry(kProcessDetach);  // a failed attach is followed by a detach
            dlclose(handle);
            os::set_last_error(reason ? reason : kErrorDllInitFailed);
            return nullptr;
        }
    }
    g_loaded[path] = {handle, 1};
    return handle;
}

void* find_symbol(Module module, const std::string& name) {
    return module ? dlsym(module, name.c_str()) : nullptr;
}

bool free_library(Module module) {
    std::lock_guard lock(g_mutex);
    for (auto it = g_loaded.begin(); it != g_loaded.end(); ++it) {
        if (it->second.handle != module) continue;
        // With two loads, the first free stops here and the library stays attached.
        if (--it->second.count > 0) return true;
        bool ok = true;
        if (Entry entry = entry_of(module)) ok = entry(kProcessDetach) != 0;
        dlclose(module);
        g_loaded.erase(it);
        // False if detach returned 0, though the library is already closed and forgotten.
        return ok;
    }
    return false;
}

}  // namespace platform::loader
