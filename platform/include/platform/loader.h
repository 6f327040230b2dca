// Run-time loading of the system's shared libraries, as the OS's loader does it: a library is
// found in the directory of the running executable only, and its entry point is called when a
// process attaches it (first load) and detaches it (last unload). A library whose attach fails
// is not loaded; the last error then holds the library's reason.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"

namespace platform::loader {

// The entry point a library exports under this name: int entry(std::uint32_t reason),
// non-zero for success.
inline constexpr const char* kEntryPoint = "KelvoModuleEntry";
inline constexpr std::uint32_t kProcessDetach = 0;
inline constexpr std::uint32_t kProcessAttach = 1;

using Module = void*;

PLATFORM_API Module load_library(const std::string& file_name);  // null on failure (last error set)
PLATFORM_API void* find_symbol(Module module, const std::string& name);
PLATFORM_API bool free_library(Module module);

}  // namespace platform::loader
