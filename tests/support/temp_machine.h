// A fresh machine directory per test, selected for this process and removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/sim/machine.h"
#include "platform/sim/machine_holders.h"
#include "platform/sim/profile.h"

namespace kelvo_test {

inline std::filesystem::path make_temp_dir(const char* stem = "kelvo-test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

class TempMachine {
public:
    explicit TempMachine(bool booted = true) : dir_(make_temp_dir()) {
        // A test drives its machine from outside as kelvo-sim does, and boots it anew with
        // kelvo-sim between its cases: what it looks at in-process never holds the machine.
        // The programs it starts hold it as they do anywhere.
        platform::sim::use_machines_unheld();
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

    // Boots the machine anew from a shipped profile (a name or a file), or from profile text.
    void boot(const std::string& profile) { boot_from(platform::sim::load_profile(profile)); }
    void boot_text(const std::string& toml, const std::string& name = "test") {
        boot_from(platform::sim::parse_profile(toml, name));
    }

private:
    void boot_from(const platform::sim::LoadedProfile& loaded) {
        ASSERT_TRUE(loaded.profile) << loaded.error;
        auto result = platform::sim::boot(dir_, *loaded.profile);
        ASSERT_TRUE(result.ok) << result.error;
    }
    std::filesystem::path dir_;
};

// Gives each test of a suite its own booted machine.
class MachineTest : public ::testing::Test {
protected:
    TempMachine machine_;
};

}  // namespace kelvo_test
