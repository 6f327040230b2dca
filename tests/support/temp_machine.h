// A fresh machine directory per test, selected for this process and removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/sim/machine.h"

namespace kelvo_test {

inline std::filesystem::path make_temp_dir(const char* stem = "kelvo-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

class TempMachine {
public:
    explicit TempMachine(bool booted = true) : dir_(make_temp_dir()) {
        platform::sim::select_machine(dir_);
        if (booted) {
            auto profile = platform::sim::load_profile(platform::sim::kDefaultProfile);
            EXPECT_TRUE(profile.profile) << profile.error;
            if (profile.profile) {
                auto result = platform::sim::boot(dir_, *profile.profile);
                EXPECT_TRUE(result.ok) << result.error;
            }
        }
    }
    ~TempMachine() {
        platform::sim::select_machine({});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempMachine(const TempMachine&) = delete;
    TempMachine& operator=(const TempMachine&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// Gives each test of a suite its own booted machine.
class MachineTest : public ::testing::Test {
protected:
    TempMachine machine_;
};

}  // namespace kelvo_test
