// Hardware states filled from a profile, for the tests that run the thermal model by itself:
// a shipped profile with keys added, or a profile's whole text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/sim/profile.h"
#include "sim/machine/power_on.h"
#include "sim/state/hardware_state.h"

namespace kelvo_test {

inline std::unique_ptr<platform::sim::HardwareState> ModelFromText(
    const std::string& toml, const std::string& name = "test") {
    auto loaded = platform::sim::parse_profile(toml, name);
    EXPECT_TRUE(loaded.profile) << loaded.error;
    auto hw = std::make_unique<platform::sim::HardwareState>();
    if (loaded.profile) platform::sim::fill_state(*hw, *loaded.profile);
    return hw;
}

// The shipped profile `name`, with `extra` keys after its own.
inline std::unique_ptr<platform::sim::HardwareState> ModelMachine(const std::string& name,
                                                                  const std::string& extra = "") {
    auto loaded = platform::sim::load_profile(name);
    EXPECT_TRUE(loaded.profile) << loaded.error;
    if (!loaded.profile) return std::make_unique<platform::sim::HardwareState>();
    return ModelFromText(loaded.profile->source + "\n" + extra, name);
}

}  // namespace kelvo_test
