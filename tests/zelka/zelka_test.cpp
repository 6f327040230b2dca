// The processor API library on a fresh machine: its set-up by the first program that loads it,
// its exports and their result codes, and its machine-wide behaviour across programs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/debug_output.h"
#include "platform/loader.h"
#include "platform/os.h"
#include "platform/power_broadcast.h"
#include "platform/registry.h"
#include "platform/sections.h"
#include "platform/services.h"
#include "platform/sim/faults.h"
#include "platform/sim/request_log.h"
#include "support/host_files.h"
#include "support/program.h"
#include "support/run_program.h"
#include "support/temp_machine.h"
#include "support/until.h"
#include "zelka.h"

namespace {

namespace reg = platform::registry;
using ::testing::Contains;
using ::testing::HasSubstr;

// Drives the processor API library from three sides: its exports called in this process, client
// programs that load it beside this one, and the traces it leaves in the shared section, the
// service list and the driver's request log. The fixture gives each test its own simulated machine
// and hands its directory to the clients through the environment. A test may first boot another
// profile, then loads the library, calls exports and unloads. Section contents are read as
// little-endian words: a 12-byte header with token, attach count and processor count, then one
// 44-byte record per processor.
std::uint32_t Word(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

class Zelka : public ::testing::Test {
protected:
    // The variable has to be set before a client starts, since a child process takes its
    // environment from this one.
    Zelka() { setenv("KELVO_MACHINE", machine_.dir().c_str(), 1); }  // for the other programs
    ~Zelka() override {
        // Runs before the members are destroyed, so the library is let go while the machine's
        // directory is still there. Unload clears library_, which keeps this from freeing the same
        // handle a second time.
        if (library_) platform::loader::free_library(library_);
        unsetenv("KELVO_MACHINE");
    }

    void Boot(const std::string& toml, const std::string& name) {
        auto profile = platform::sim::parse_profile(toml, name);
        ASSERT_TRUE(profile.profile) << profile.error;
        ASSERT_TRUE(platform::sim::boot(machine_.dir(), *profile.profile).ok);
    }
    bool Load() {
        library_ = platform::loader::load_library("Zelka.dll");
        return library_ != nullptr;
    }
    void Unload() {
        ASSERT_TRUE(platform::loader::free_library(library_));
        library_ = nullptr;
    }
    template <class F>
    F Export(const char* name) {
        auto f = reinterpret_cast<F>(platform::loader::find_symbol(library_, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    std::uint32_t Count() {
        std::uint32_t count = 99;
        EXPECT_EQ(Export<uint32_t (*)(uint32_t*)>("Zelka_GetProcessorCount")(&count), ZELKA_OK);
        return count;
    }
    std::pair<std::uint32_t, std::uint32_t> Frequency(std::uint32_t cpu) {
        std::uint32_t mhz = 77;
        std::uint32_t status =
            Export<uint32_t (*)(uint32_t, uint32_t*)>("Zelka_GetProcessorFrequency")(cpu, &mhz);
        return {status, mhz};
    }
    std::uint32_t Acquire(std::uint32_t token) {
        return Export<uint32_t (*)(uint32_t)>("Zelka_AcquireThermalAPI")(token);
    }
    std::uint32_t Release(std::uint32_t token) {
        return Export<uint32_t (*)(uint32_t)>("Zelka_ReleaseThermalAPI")(token);
    }
    std::uint32_t Status(std::uint32_t token, std::uint32_t cpu, std::uint8_t* block) {
        return Export<uint32_t (*)(uint32_t, uint32_t, uint8_t*)>("Zelka_GetThermalMonitorStatus")(
            token, cpu, block);
    }
    // The shared section as another holder sees it.
    std::vector<std::uint8_t> Section() {
        auto section = platform::create_section("ZelkaSharedMemory", 1420);
        auto b = section.section->bytes();
        return {b.begin(), b.end()};
    }
    std::string Client(const std::vector<std::string>& args) {
        std::string command = kelvo_test::shell_quote(ZELKA_CLIENT_PATH);
        for (const auto& a : args) command += " " + kelvo_test::shell_quote(a);
        return kelvo_test::run_command(command).out;
    }
    // Starts `n` clients, client i running `actions(i)` and printing to Out(i).
    using Clients = std::vector<std::unique_ptr<kelvo_test::Program>>;
    Clients StartClients(int n, const std::function<std::vector<std::string>(int)>& actions) {
        Clients clients;
        for (int i = 0; i < n; ++i)
            clients.push_back(std::make_unique<kelvo_test::Program>(
                ZELKA_CLIENT_PATH, std::vector<std::string>{}, actions(i), Out(i).string()));
        return clients;
    }
    std::filesystem::path Out(int client) {
        return machine_.dir() / ("client-" + std::to_string(client) + ".out");
    }
    // The lines the first `n` clients printed.
    std::vector<std::string> Lines(int n) {
        std::vector<std::string> lines;
        for (int i = 0; i < n; ++i) {
            std::istringstream out(kelvo_test::slurp(Out(i)));
            for (std::string line; std::getline(out, line);) lines.push_back(line);
        }
        return lines;
    }
    // How many of those lines begin with `start`.
    int Said(int n, const std::string& start) {
        auto lines = Lines(n);
        auto begins = [&](const std::string& line) { return line.starts_with(start); };
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), begins));
    }
    // How many lines of the driver's request log hold `text`.
    int Logged(const std::string& text) {
        std::string log = platform::sim::request_log("Zelka");
        int n = 0;
        for (std::size_t at = 0; (at = log.find(text, at)) != std::string::npos; ++at) ++n;
        return n;
    }
    int Requests(const std::string& code) { return Logged(code + " ok"); }

    kelvo_test::TempMachine machine_;
    platform::loader::Module library_ = nullptr;
};

TEST_F(Zelka, TheFirstLoadSetsTheProcessorsUpAndTheLastUnloadRemovesTheDriver) {
    // Without this table the timer address has to come from the chipset, which is the path checked
    // by the 0x1008 below.
    ASSERT_TRUE(reg::delete_key(reg::Root::LocalMachine, "HARDWARE\\ACPI\\FADT"));
    // Has to listen before the load, because the trace lines checked further down are written
    // during set-up.
    auto listener = platform::debug::Listener::start();
    ASSERT_TRUE(Load()) << std::hex << platform::os::last_error();
    EXPECT_TRUE(platform::services::query_service("Zelka")->running);
    EXPECT_EQ(Count(), 2u);
    auto s = Section();
    EXPECT_EQ(Word(s, 0), 0u);  // nobody holds the thermal API
    EXPECT_EQ(Word(s, 4), 1u);  // one process attached
    EXPECT_EQ(Word(s, 8), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        // Record i starts at 12 + 44 * i: the first covers bytes 12 to 55, the second 56 to 99.
        // Offsets passed to Word below count from the start of the record.
        std::span<const std::uint8_t> r(s.data() + 12 + 44 * i, 44);
        EXPECT_EQ(Word(r, 0), 6u) << "a dual-core 6E8";
        EXPECT_EQ(Word(r, 4), 2u);
        EXPECT_EQ(Word(r, 8), i);
        EXPECT_EQ(Word(r, 12), 0x1008u) << "the chipset's PM base, no FADT";
        EXPECT_EQ(Word(r, 16), i) << "its APIC ID";
        EXPECT_EQ(Word(r, 36), 1u);
        EXPECT_EQ(Word(r, 40), 0u);
    }
    std::vector<std::string> lines;
    while (auto line = listener->next(0)) lines.push_back(line->text);
    EXPECT_THAT(lines, Contains("Disable Sync: 0\n"));
    EXPECT_THAT(lines, Contains("ZELKA:***DONE*** Apic is enabled for NT...using PMTimer...\n"));
    EXPECT_THAT(
        lines,
        Contains(
            "CPUCount: 2; PMTimerAddress: 1008; APICID: 1; ProcType: 6\nMSR1: 198; MSR2: 199; Counter MSR: E7\n"));
    Unload();
    EXPECT_FALSE(platform::services::service_exists("Zelka"));
    // The driver gets one release request per processor, so one teardown of this two-processor
    // machine logs two.
    EXPECT_EQ(Requests("0x80312008"), 2) << "both records released";
}

TEST_F(Zelka, TheFadtsTimerBlockIsUsedWhenThereIsOne) {
    struct Case {
        const char* toml;
        std::uint32_t timer;
    } cases[] = {
        {"[chipset]\npm_base = 0x2040\n", 0x2048},  // the extended timer block
        {"[chipset]\npm_base = 0x2040\n[acpi]\nfadt_revision = 2\n", 0x2048},  // the 1.0 one
    };
    // Each pass boots a new machine and unloads at the end, so that the next load is again a first
    // load and reads the new tables. In both profiles the timer sits 8 bytes above the base:
    // 0x2040 gives 0x2048.
    for (const auto& c : cases) {
        Boot(c.toml, "fadt");
        ASSERT_TRUE(Load()) << c.toml;
        auto s = Section();
        // The subspan skips the header, so this is offset 12 within the first record, byte 24 of
        // the section.
        EXPECT_EQ(Word(std::span<const std::uint8_t>(s).subspan(12), 12), c.timer) << c.toml;
        EXPECT_EQ(Requests("0x80312018"), 0) << "the chipset's base is not asked for";
        Unload();
    }
}

TEST_F(Zelka, FrequenciesAreMeasuredForTheProcessorsThereAre) {
    ASSERT_TRUE(Load());
    EXPECT_EQ(Frequency(0), std::make_pair(ZELKA_OK, 1000u));
    EXPECT_EQ(Frequency(1), std::make_pair(ZELKA_OK, 1000u));
    EXPECT_EQ(Frequency(2), std::make_pair(ZELKA_ERROR_INVALID_PROCESSOR, 0u));
    // Makes the driver's frequency request fail, to show that a valid processor index then yields
    // the general error and a cleared output.
    ASSERT_TRUE(platform::sim::inject_ioctl_fault(0x8031200C, 1));
    EXPECT_EQ(Frequency(0), std::make_pair(ZELKA_ERROR_GENERAL, 0u));
}

TEST_F(Zelka, TheThermalApiTokenRules) {
    ASSERT_TRUE(Load());
    std::uint8_t block[16];
    // The steps share one machine-wide token and run in table order, so each result depends on the
    // steps before it and a row cannot be moved alone. The calls are wrapped in functions to delay
    // them until the loop below. A free token gives TOKEN_NOT_HELD and a token held under another
    // number gives TOKEN_BUSY. Acquiring 0 succeeds but changes nothing, since 0 in the section
    // means free, which is why the later Acquire(7) still works.
    struct Step {
        std::function<std::uint32_t()> call;
        std::uint32_t result;
        const char* what;
    } steps[] = {
        {[&] { return Release(7); }, ZELKA_ERROR_TOKEN_NOT_HELD, "release without holding"},
        {[&] { return Status(7, 0, block); }, ZELKA_ERROR_TOKEN_NOT_HELD, "status without holding"},
        {[&] { return Acquire(0); }, ZELKA_OK, "token 0 is accepted"},
        {[&] { return Status(0, 0, block); }, ZELKA_ERROR_TOKEN_NOT_HELD, "but holds nothing"},
        {[&] { return Acquire(7); }, ZELKA_OK, "acquire"},
        {[&] { return Acquire(7); }, ZELKA_ERROR_TOKEN_BUSY, "twice with the same token"},
        {[&] { return Acquire(8); }, ZELKA_ERROR_TOKEN_BUSY, "another token"},
        {[&] { return Status(8, 99, block); }, ZELKA_ERROR_TOKEN_BUSY,
         "the token is tested before the index"},
        {[&] { return Status(7, 2, block); }, ZELKA_ERROR_INVALID_PROCESSOR,
         "an index beyond the count"},
        {[&] { return Status(7, 1, block); }, ZELKA_OK, "the holder reads"},
        {[&] { return Release(8); }, ZELKA_ERROR_TOKEN_BUSY, "release with another token"},
        {[&] { return Status(7, 0, block); }, ZELKA_OK, "the holder is unchanged"},
        {[&] { return Release(7); }, ZELKA_OK, "release"},
        {[&] { return Release(7); }, ZELKA_ERROR_TOKEN_NOT_HELD, "released already"},
    };
    for (const auto& step : steps) EXPECT_EQ(step.call(), step.result) << step.what;
    // The last steps left the token free, so it is taken again. The 0xEE filler differs from both
    // expected values and proves that the two bytes were written.
    Acquire(7);
    std::memset(block, 0xEE, sizeof block);
    ASSERT_EQ(Status(7, 0, block), ZELKA_OK);
    EXPECT_EQ(block[0], 1);  // enabled
    EXPECT_EQ(block[1], 0);  // not throttling now
}

TEST_F(Zelka, AThermalMonitorThatIsNotEnabledIsReportedAndTheBufferLeftAlone) {
    Boot("[processor]\nthermal_monitor = false\n", "no-tm");
    ASSERT_TRUE(Load());
    ASSERT_EQ(Acquire(5), ZELKA_OK);
    std::uint8_t block[16];
    // The filler is neither 0 nor 1, so a status flag written in spite of the error would be
    // noticed.
    std::memset(block, 0xAB, sizeof block);
    EXPECT_EQ(Status(5, 0, block), ZELKA_ERROR_TM_NOT_ENABLED);
    EXPECT_EQ(block[1], 0xAB);
}

TEST_F(Zelka, TheSyncOptionIsAValueOfAtMostFourBytes) {
    // What counts is that the value exists and how long it is, not its type or content. A DWORD of
    // 0 therefore disables the sync just as a three-byte string or an empty binary does, while the
    // eight-byte QWORD is too long and is treated like a missing value.
    struct Case {
        std::optional<reg::Value> value;
        std::uint32_t disable_sync;
    } cases[] = {
        {std::nullopt, 0},
        {reg::Value{reg::kDword, {0, 0, 0, 0}}, 1},
        {reg::Value{reg::kSz, {'a', 'b', 0}}, 1},
        {reg::Value{reg::kBinary, {}}, 1},
        {reg::Value{reg::kQword, {1, 0, 0, 0, 0, 0, 0, 0}}, 0},
    };
    for (const auto& c : cases) {
        // Removes the value of the previous case. The result is ignored because there may be no
        // key to delete yet.
        reg::delete_key(reg::Root::LocalMachine, "SOFTWARE\\Orvan\\Cyclara");
        if (c.value) {
            auto key = reg::create_key(reg::Root::LocalMachine, "SOFTWARE\\Orvan\\Cyclara");
            ASSERT_TRUE(reg::set_value(*key, "SyncDisabled", c.value->type, c.value->data));
        }
        ASSERT_TRUE(Load());
        auto s = Section();
        // The option is kept in the last word of each record: bytes 52 and 96 for the two
        // processors.
        EXPECT_EQ(Word(s, 12 + 40), c.disable_sync);
        EXPECT_EQ(Word(s, 12 + 44 + 40), c.disable_sync);
        // The option is read during set-up, which only a first load performs; staying loaded would
        // carry the old setting into the next case.
        Unload();
    }
}

TEST_F(Zelka, ALibraryThatIsNotAttachedAnswersTheGeneralErrorToEveryExport) {
    // Opened as a plain shared library, its attach never runs.
    void* plain =
        dlopen((platform::os::executable_dir() / "Zelka.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plain, nullptr) << dlerror();
    auto bind = [&](const char* name) { return dlsym(plain, name); };
    auto count = reinterpret_cast<uint32_t (*)(uint32_t*)>(bind("Zelka_GetProcessorCount"));
    auto frequency =
        reinterpret_cast<uint32_t (*)(uint32_t, uint32_t*)>(bind("Zelka_GetProcessorFrequency"));
    auto status = reinterpret_cast<uint32_t (*)(uint32_t, uint32_t, uint8_t*)>(
        bind("Zelka_GetThermalMonitorStatus"));
    auto acquire = reinterpret_cast<uint32_t (*)(uint32_t)>(bind("Zelka_AcquireThermalAPI"));
    auto release = reinterpret_cast<uint32_t (*)(uint32_t)>(bind("Zelka_ReleaseThermalAPI"));
    ASSERT_TRUE(count && frequency && status && acquire && release);
    // Run once before the library is attached and once after it is detached, with fresh filler
    // values each time. The number outputs have to be cleared even on this error, while the status
    // buffer stays as it was.
    auto expect_general_error = [&](const char* state) {
        std::uint32_t processors = 99, mhz = 77;
        std::uint8_t block[16];
        std::memset(block, 0xAB, sizeof block);
        EXPECT_EQ(count(&processors), ZELKA_ERROR_GENERAL) << state;
        EXPECT_EQ(processors, 0u) << state;
        EXPECT_EQ(frequency(0, &mhz), ZELKA_ERROR_GENERAL) << state;
        EXPECT_EQ(mhz, 0u) << state;
        EXPECT_EQ(acquire(5), ZELKA_ERROR_GENERAL) << state;
        EXPECT_EQ(status(5, 0, block), ZELKA_ERROR_GENERAL) << state;
        EXPECT_EQ(block[1], 0xAB) << state << ": the buffer is left alone";
        EXPECT_EQ(release(5), ZELKA_ERROR_GENERAL) << state;
    };
    expect_general_error("never attached");
    ASSERT_TRUE(Load());  // the loader attaches the same library
    EXPECT_EQ(Count(), 2u);
    EXPECT_EQ(Acquire(5), ZELKA_OK) << "the calls before took nothing";
    EXPECT_EQ(Release(5), ZELKA_OK);
    Unload();
    expect_general_error("detached");
    // Closed last: this handle keeps the library mapped after Unload, so the function pointers
    // taken above can still be called in the detached state.
    dlclose(plain);
}

TEST_F(Zelka, AnotherMakersProcessorRefusesTheLoad) {
    Boot("[processor]\nvendor = \"VeritasChips\"\n", "other");
    EXPECT_FALSE(Load());
    EXPECT_EQ(platform::os::last_error(), ZELKA_ERROR_UNSUPPORTED_PROCESSOR);
    // A refused load has to take its driver away again, as no later unload will do it.
    EXPECT_FALSE(platform::services::service_exists("Zelka"));
}

TEST_F(Zelka, WithoutAdministratorRightsTheDriverMustAlreadyRun) {
    Boot("[user]\nadministrator = false\n", "user");
    EXPECT_FALSE(Load());
    EXPECT_EQ(platform::os::last_error(), ZELKA_ERROR_OPEN_DEVICE);
    // An administrator started it before.
    auto image = (platform::os::executable_dir() / "Zelka.sys").string();
    // Stands in for the administrator: with the driver installed and running, the library only has
    // to open the device, which a plain user can do.
    ASSERT_EQ(
        platform::services::create_service({"Zelka", "Zelka", 1, 3, 1, image, "Extended Base"}),
        0u);
    ASSERT_EQ(platform::services::start_service("Zelka"), 0u);
    EXPECT_TRUE(Load()) << std::hex << platform::os::last_error();
    EXPECT_EQ(Count(), 2u);
}

TEST_F(Zelka, AFailedSetUpIsNotCountedAndTheNextLoadStartsAfresh) {
    // Lets the driver's set-up request fail during the first load. The fault is used up by that
    // load, so the second one succeeds without the test having to disarm it.
    ASSERT_TRUE(platform::sim::inject_ioctl_fault(0x80312004, 1));
    EXPECT_FALSE(Load());
    EXPECT_EQ(platform::os::last_error(), ZELKA_ERROR_INIT);
    ASSERT_TRUE(Load());
    // A count of 2 here would mean that the failed load was left counted, and the driver would
    // then survive the last unload.
    EXPECT_EQ(Word(Section(), 4), 1u);
    EXPECT_EQ(Frequency(0).first, ZELKA_OK);
}

TEST_F(Zelka, ASecondProgramJoinsWithoutSettingUpAndLeavesTheDriverRunning) {
    ASSERT_TRUE(Load());
    // Taken before the client runs, so that the comparison below shows whether the client's load
    // sent set-up requests of its own.
    int set_ups = Requests("0x80312004");
    auto out = Client({"load", "count", "attach-count", "freq", "1", "unload"});
    EXPECT_THAT(out, HasSubstr("load ok"));
    EXPECT_THAT(out, HasSubstr("count 2\n"));
    EXPECT_THAT(out, HasSubstr("attach-count 2\n"));
    EXPECT_THAT(out, HasSubstr("freq 0x00000000 1000\n"));
    EXPECT_EQ(Requests("0x80312004"), set_ups) << "no second set-up";
    EXPECT_EQ(Word(Section(), 4), 1u);
    EXPECT_TRUE(platform::services::query_service("Zelka")->running);
    EXPECT_EQ(Frequency(0).first, ZELKA_OK);
    Unload();
    EXPECT_FALSE(platform::services::service_exists("Zelka"));
}

TEST_F(Zelka, TwentyProgramsLoadingAtOnceAllLoadAndTheLastRemovesTheDriver) {
    constexpr int kPrograms = 20;
    auto go = machine_.dir() / "go", done = machine_.dir() / "done";
    // The first file releases the loads together; the second keeps the clients attached until the
    // test has looked at the full count.
    auto clients = StartClients(kPrograms, [&](int) {
        return std::vector<std::string>{"wait-for", go.string(),   "load",
                                        "wait-for", done.string(), "unload"};
    });
    std::ofstream(go).put('\n');  // all load at once
    // Waits for any load result, good or bad, so a failed load is reported by the next check
    // instead of running into the timeout.
    ASSERT_TRUE(kelvo_test::Until([&] { return Said(kPrograms, "load ") == kPrograms; }));
    EXPECT_EQ(Said(kPrograms, "load ok 0x00000000"), kPrograms);
    // Exactly the clients are counted, because this process never loads the library in this test.
    EXPECT_EQ(Word(Section(), 4), static_cast<std::uint32_t>(kPrograms));
    EXPECT_EQ(Requests("0x80312004"), 2) << "one set-up of the two processors";
    std::ofstream(done).put('\n');  // and unload at once
    for (auto& client : clients) EXPECT_EQ(client->wait(10000), 0);
    EXPECT_EQ(Said(kPrograms, "unload ok"), kPrograms);
    EXPECT_FALSE(platform::services::service_exists("Zelka"));
}

// Each program loads and unloads twice, going on at once from the same moment: the set-ups,
// joins, leaves and teardowns of the machine's lifecycles meet in every order.
TEST_F(Zelka, ProgramsLoadingAndUnloadingAtOnceEachSeeAWholeLifecycle) {
    constexpr int kPrograms = 20, kCycles = 2;
    auto cycles = [](int pause_ms) {
        std::string pause = std::to_string(pause_ms);
        std::vector<std::string> actions;
        for (int c = 0; c < kCycles; ++c)
            actions.insert(actions.end(), {"load", "count", "attach-count", "sleep", pause,
                                           "unload", "sleep", pause});
        return actions;
    };
    struct Case {
        const char* what;
        std::function<int(int)> pause_ms;  // of client i, after its load and after its unload
        bool stays;                        // this test's process loads too, and unloads last
    } cases[] = {
        {"no pause", [](int) { return 0; }, false},
        {"pauses interleaved", [](int i) { return i % 4 * 5; }, false},
        {"beside a program that stays", [](int i) { return i % 2 * 5; }, true},
    };
    for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
        const Case& c = cases[k];
        auto go = machine_.dir() / ("go-" + std::to_string(k));
        platform::sim::clear_request_log("Zelka");  // this case's requests only
        auto clients = StartClients(kPrograms, [&](int i) {
            auto actions = cycles(c.pause_ms(i));
            actions.insert(actions.begin(), {"wait-for", go.string()});
            return actions;
        });
        std::ofstream(go).put('\n');
        if (c.stays) {
            ASSERT_TRUE(Load()) << c.what << ": " << std::hex << platform::os::last_error();
        }
        for (auto& client : clients) EXPECT_EQ(client->wait(30000), 0) << c.what;
        EXPECT_EQ(Said(kPrograms, "load ok 0x00000000"), kPrograms * kCycles) << c.what;
        EXPECT_EQ(Said(kPrograms, "count 2"), kPrograms * kCycles)
            << c.what << ": a set-up was seen unfinished";
        EXPECT_EQ(Said(kPrograms, "unload ok"), kPrograms * kCycles) << c.what;
        // Counted in while it is attached, with no more than the programs there are.
        const int most = kPrograms + (c.stays ? 1 : 0);
        for (const auto& line : Lines(kPrograms)) {
            if (!line.starts_with("attach-count ")) continue;
            unsigned long n = std::stoul(line.substr(13));
            EXPECT_TRUE(n >= 1 && n <= static_cast<unsigned long>(most)) << c.what << ": " << line;
        }
        if (c.stays) {
            EXPECT_EQ(Word(Section(), 4), 1u) << c.what << ": only this process is left attached";
            EXPECT_TRUE(platform::services::query_service("Zelka")->running) << c.what;
            EXPECT_EQ(Frequency(1), std::make_pair(ZELKA_OK, 1000u)) << c.what;
            Unload();
        }
        EXPECT_FALSE(platform::services::service_exists("Zelka")) << c.what;
        EXPECT_EQ(Requests("0x80312008"), Requests("0x80312004"))
            << c.what << ": every set-up released once";
        EXPECT_EQ(Logged("0x80312008 failed"), 0)
            << c.what << ": no release of records released already";
    }
}

TEST_F(Zelka, TheTokenIsMachineWideAndOutlivesItsHolder) {
    ASSERT_TRUE(Load());
    ASSERT_EQ(Acquire(1), ZELKA_OK);
    // The client meets the token taken by this process and gets the busy code. Its unload is not
    // the last, so the section and the token in it live on.
    EXPECT_THAT(Client({"load", "acquire", "5", "unload"}), HasSubstr("acquire 0xa0000205"));
    ASSERT_EQ(Release(1), ZELKA_OK);
    EXPECT_THAT(Client({"load", "acquire", "5", "unload"}), HasSubstr("acquire 0x00000000"));
    EXPECT_EQ(Acquire(1), ZELKA_ERROR_TOKEN_BUSY) << "the other program ended holding it";
    // The token is a plain number that is not tied to the program that took it, so this process
    // can release what the ended client left behind.
    EXPECT_EQ(Release(5), ZELKA_OK);
}

TEST_F(Zelka, AFrequencyQueryGivesUpWhileAnotherProgramHoldsTheMutex) {
    ASSERT_TRUE(Load());
    auto out = machine_.dir() / "client.out";
    kelvo_test::Program holder(ZELKA_CLIENT_PATH, {}, {"hold-mutex", "3000"}, out.string());
    std::string text;
    kelvo_test::Until([&] {
        return kelvo_test::ReadHostFile(out, text) && text.find("holding") != std::string::npos;
    });
    ASSERT_THAT(text, HasSubstr("holding"));
    EXPECT_EQ(Frequency(0), std::make_pair(ZELKA_ERROR_GENERAL, 0u));
    EXPECT_EQ(holder.wait(10000), 0);
    EXPECT_EQ(Frequency(0).first, ZELKA_OK);
}

TEST_F(Zelka, AMutexWhoseHolderDiedIsTakenOverAndReleased) {
    ASSERT_TRUE(Load());
    kelvo_test::Program holder(ZELKA_CLIENT_PATH, {}, {"die-holding-mutex", "0"});
    // Exit code 9 confirms that the client died while holding the mutex and did not end in the
    // normal way.
    EXPECT_EQ(holder.wait(10000), 9);
    EXPECT_EQ(Frequency(0), std::make_pair(ZELKA_OK, 1000u));
    EXPECT_EQ(Frequency(1), std::make_pair(ZELKA_OK, 1000u)) << "not left held";
    // Asks from another process as well, because a mutex that lets its owner in again would hide a
    // missing release from the two calls above.
    EXPECT_THAT(Client({"load", "freq", "0", "unload"}), HasSubstr("freq 0x00000000 1000"));
}

TEST_F(Zelka, AResumeSetsTheProcessorsUpAgain) {
    ASSERT_TRUE(Load());
    ASSERT_EQ(Requests("0x80312004"), 2);
    ASSERT_TRUE(platform::power::deliver_resume());
    // The resume is handled in the background, so the test polls for the two further set-up
    // requests. The exact comparison afterwards reports both a timeout and a surplus request.
    kelvo_test::Until([&] { return Requests("0x80312004") >= 4; });
    EXPECT_EQ(Requests("0x80312004"), 4);
    EXPECT_EQ(Frequency(1).first, ZELKA_OK);
}

TEST_F(Zelka, ASingleProcessorKeepsItsApicIdAtZero) {
    Boot(
        "[processor]\ncount = 1\nfeatures_edx = 0xAFE9FBFF\nlogical_per_package = 1\ncores_per_package = 1\n",
        "one");
    ASSERT_TRUE(Load());
    EXPECT_EQ(Count(), 1u);
    auto s = Section();
    // Byte 12 is the start of the first record, so this is its processor type; the checks below
    // read the APIC ID at byte 28 and the word at byte 48.
    EXPECT_EQ(Word(s, 12), 3u) << "single-core 6E8: ProcType 3";
    EXPECT_EQ(Word(s, 12 + 16), 0u);
    EXPECT_EQ(Word(s, 12 + 36), 1u);
}

}  // namespace
