// A second program that uses the processor API library, for the tests: it runs the actions of
// its command line in order and prints one line per result.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/loader.h"
#include "platform/mutexes.h"
#include "platform/os.h"
#include "platform/sections.h"
#include "zelka.h"

namespace {

// Runs the command line as a small script: main walks the arguments, takes each as an action and
// lets some actions consume the next argument as their operand. The library handle is shared
// between actions, so load has to come before count, freq, acquire and release, which look their
// exports up through it. The section and mutex actions go to the platform directly, by name.
// Results leave through Say as text lines that a test can read while the program still runs.
void* g_library = nullptr;

template <class F>
F Bind(const char* name) {
    return reinterpret_cast<F>(platform::loader::find_symbol(g_library, name));
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Flushed at once because tests poll the output while the client runs, and because
    // die-holding-mutex ends with _exit, which drops whatever stdio still buffers.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string action = argv[i];
        // Advancing i here also moves the main loop past the operand, so it is not taken for an
        // action. Base 0 accepts numbers with a 0x prefix, and a missing operand counts as 0.
        auto next = [&] { return i + 1 < argc ? std::strtoul(argv[++i], nullptr, 0) : 0ul; };
        if (action == "load") {
            g_library = platform::loader::load_library("Zelka.dll");
            char line[64];
            std::snprintf(line, sizeof line, "load %s 0x%08x", g_library ? "ok" : "failed",
                          platform::os::last_error());
            Say(line);
        } else if (action == "unload") {
            Say(platform::loader::free_library(g_library) ? "unload ok" : "unload failed");
        } else if (action == "count") {
            uint32_t count = 0;
            Bind<uint32_t (*)(uint32_t*)>("Zelka_GetProcessorCount")(&count);
            Say("count " + std::to_string(count));
        } else if (action == "attach-count") {
            auto section = platform::create_section("ZelkaSharedMemory", 1420);
            auto b = section.section->bytes();
            // The attach count is the section's second 32-bit word, bytes 4 to 7, lowest byte
            // first.
            Say("attach-count " + std::to_string(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24));
        } else if (action == "freq") {
            uint32_t cpu = static_cast<uint32_t>(next()), mhz = 0;
            uint32_t status =
                Bind<uint32_t (*)(uint32_t, uint32_t*)>("Zelka_GetProcessorFrequency")(cpu, &mhz);
            char line[64];
            std::snprintf(line, sizeof line, "freq 0x%08x %u", status, mhz);
            Say(line);
        } else if (action == "acquire" || action == "release") {
            auto token = static_cast<uint32_t>(next());
            uint32_t status = Bind<uint32_t (*)(uint32_t)>(
                action == "acquire" ? "Zelka_AcquireThermalAPI" : "Zelka_ReleaseThermalAPI")(token);
            char line[64];
            std::snprintf(line, sizeof line, "%s 0x%08x", action.c_str(), status);
            Say(line);
        } else if (action == "hold-mutex" || action == "die-holding-mutex") {
            auto ms = next();
            auto mutex = platform::create_mutex("ZelkaFrequencyMutex", false);
            mutex.mutex->wait(platform::kInfinite);
            Say("holding");
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            // _exit leaves without the release below and without running destructors, so the mutex
            // is left with a dead owner.
            if (action == "die-holding-mutex") _exit(9);
            mutex.mutex->release();
            Say("released");
        } else if (action == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(next()));
        } else if (action == "wait-for") {  // until the file named next exists
            std::string file = argv[++i];
            while (!std::filesystem::exists(file))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else {
            Say("unknown " + action);
            return 2;
        }
    }
    return 0;
}
