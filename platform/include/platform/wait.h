#pragma once

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

enum class WaitResult {
    Signaled,   // the object was signalled, or the mutex is now owned
    Abandoned,  // the mutex is now owned, but its previous owner died holding it
    Timeout,
    Failed,
};

}  // namespace platform
