// Tells a follower (trace, lpt --follow) that the machine it follows was powered off, so that
// it ends quietly; a boot anew powers the machine off and on again and is followed on.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/sim/machine.h"
#include "platform/sim/machine_holders.h"
#include "platform/time.h"

namespace kelvo_sim {

class PowerWatch {
public:
    explicit PowerWatch(std::filesystem::path machine)
        : machine_(std::move(machine)), was_on_(platform::sim::is_powered(machine_)) {}

    // Looks at most every 200 ms: a follower busy printing stays cheap.
    bool powered_off() {
        auto now = platform::time::tick_count_ms();
        if (now - checked_ms_ < 200) return false;
        checked_ms_ = now;
        bool on = platform::sim::is_powered_when_settled(machine_);
        bool off = was_on_ && !on;
        was_on_ = was_on_ || on;
        return off;
    }

private:
    std::filesystem::path machine_;
    bool was_on_;
    std::uint64_t checked_ms_ = platform::time::tick_count_ms();
};

}  // namespace kelvo_sim
