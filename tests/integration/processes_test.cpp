// Programs started by a program of the machine run on that machine, however it was chosen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/cpu.h"
#include "platform/processes.h"
#include "support/temp_machine.h"
#include "support/until.h"

namespace {

// The KELVO_MACHINE a running process was given, or "" without one.
std::string MachineOf(std::uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string env((std::istreambuf_iterator<char>(in)), {});
    const std::string key = std::string("KELVO_MACHINE=");
    std::size_t at = 0, found = std::string::npos;
    for (std::size_t end; (end = env.find('\0', at)) != std::string::npos; at = end + 1)
        if (env.compare(at, key.size(), key) == 0) found = at + key.size();
    return found == std::string::npos ? "" : env.substr(found, env.find('\0', found) - found);
}

TEST(Processes, AProgramStartsOnTheMachineItsParentChose) {
    // Selected in the process (as --machine does) while the environment names another one.
    kelvo_test::TempMachine elsewhere, chosen;
    for (const char* env : {"", "given"}) {
        SCOPED_TRACE(env);
        if (*env)
            setenv("KELVO_MACHINE", elsewhere.dir().c_str(), 1);
        else
            unsetenv("KELVO_MACHINE");
        platform::sim::select_machine(chosen.dir());
        std::uint32_t error = 0;
        auto child = platform::processes::create_process("ObrinBurnixVer1p0.exe",
                                                         "ObrinBurnixVer1p0.exe 50 0", error);
        ASSERT_TRUE(child) << error;
        EXPECT_EQ(MachineOf(child->pid()), chosen.dir().string());
        // Its processor is recorded on the chosen machine, where its heat goes.
        EXPECT_TRUE(kelvo_test::Until(
            [&] { return platform::cpu::process_affinity_of(child->pid()) == 1u; }));
        platform::sim::select_machine(elsewhere.dir());
        EXPECT_FALSE(platform::cpu::process_affinity_of(child->pid()));
        child->terminate(0);
    }
    unsetenv("KELVO_MACHINE");
}

}  // namespace
