// Power broadcasts to the programs of the machine: a resume from standby reaches every
// program that watches for it, on its GUI thread when it has one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/export.h"

namespace platform::power {

inline constexpr std::uint32_t PBT_APMRESUMECRITICAL = 6;
inline constexpr std::uint32_t PBT_APMRESUMESUSPEND = 7;

class PLATFORM_API BroadcastWatch {
public:
    // `handler` receives each broadcast event; posted to the front-end's GUI thread when one is
    // installed, else called on the watch's own thread.
    explicit BroadcastWatch(std::function<void(std::uint32_t event)> handler);
    ~BroadcastWatch();
    BroadcastWatch(const BroadcastWatch&) = delete;
    BroadcastWatch& operator=(const BroadcastWatch&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A resume from standby, for every watching program of the machine. False when it is off.
PLATFORM_API bool deliver_resume();

}  // namespace platform::power
