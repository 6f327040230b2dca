#include "platform/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

#include "platform/os.h"
#include "platform/sim/machine.h"
#include "posix/atomic_file.h"
#include "support/temp_machine.h"

namespace {

namespace reg = platform::registry;
namespace fs = std::filesystem;
using kelvo_test::MachineTest;

// Low byte first, as the registry stores a dword: 1000 becomes E8 03 00 00.
reg::Bytes dword(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// The false picks the current user's hive rather than the local machine's. Tests use this path to
// go around the registry calls.
fs::path hkcu_file(const kelvo_test::TempMachine& m) {
    return platform::sim::hive_file(m.dir(), false);
}

using Registry = MachineTest;

// Creating a key also creates its parents, and names match in any case. The two roots are
// separate: the same path under the local machine does not open.
TEST_F(Registry, KeysMustBeCreatedBeforeTheyOpen) {
    EXPECT_FALSE(reg::open_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo"));
    auto key = reg::create_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo");
    ASSERT_TRUE(key);
    EXPECT_TRUE(reg::open_key(reg::Root::CurrentUser, "SOFTWARE\\orvan\\KELVO"));
    EXPECT_TRUE(reg::open_key(reg::Root::CurrentUser, "Software\\Orvan"));
    EXPECT_FALSE(reg::open_key(reg::Root::LocalMachine, "Software\\Orvan\\Kelvo"));
}

TEST_F(Registry, ValuesKeepTheirTypeAndBytes) {
    auto key = reg::create_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo");
    ASSERT_TRUE(key);
    ASSERT_TRUE(reg::set_value(*key, "Flags", reg::kSz, {'a', 'b', 'c', 'd', 'e', 0}));
    ASSERT_TRUE(reg::set_value(*key, "PollPeriod", reg::kDword, dword(1000)));
    // The name differs from the one above only in case, so this replaces 1000 with 500 and the
    // count below stays at two.
    ASSERT_TRUE(reg::set_value(*key, "pollperiod", reg::kDword, dword(500)));  // same value
    auto flags = reg::query_value(*key, "FLAGS");
    ASSERT_TRUE(flags);
    EXPECT_EQ(flags->type, reg::kSz);
    EXPECT_EQ(flags->data, (reg::Bytes{'a', 'b', 'c', 'd', 'e', 0}));
    EXPECT_EQ(reg::query_value(*key, "PollPeriod")->data, dword(500));
    EXPECT_EQ(reg::enum_values(*key).size(), 2u);
    EXPECT_FALSE(reg::query_value(*key, "Missing"));
    EXPECT_TRUE(reg::delete_value(*key, "Flags"));
    // A second delete finds nothing and reports that, so the result tells whether the value
    // existed.
    EXPECT_FALSE(reg::delete_value(*key, "Flags"));
    EXPECT_FALSE(reg::query_value(*key, "Flags"));
}

// The order ignores case: sorting by bytes would put "alpha" after "Zeta". An index past the last
// subkey gives nothing, which is how a caller's loop ends.
TEST_F(Registry, SubkeysEnumerateInNameOrder) {
    for (const char* name : {"Zeta", "alpha", "Beta"})
        ASSERT_TRUE(reg::create_key(reg::Root::LocalMachine,
                                    std::string("SOFTWARE\\Orvan\\Order\\") + name));
    auto key = reg::open_key(reg::Root::LocalMachine, "SOFTWARE\\Orvan\\Order");
    ASSERT_TRUE(key);
    EXPECT_EQ(reg::enum_subkey(*key, 0), "alpha");
    EXPECT_EQ(reg::enum_subkey(*key, 1), "Beta");
    EXPECT_EQ(reg::enum_subkey(*key, 2), "Zeta");
    EXPECT_FALSE(reg::enum_subkey(*key, 3));
    // Deleting a key takes its subkeys with it.
    EXPECT_TRUE(reg::delete_key(reg::Root::LocalMachine, "SOFTWARE\\Orvan\\Order"));
    EXPECT_FALSE(reg::open_key(reg::Root::LocalMachine, "SOFTWARE\\Orvan\\Order\\alpha"));
}

TEST_F(Registry, AnEditByHandIsSeenAtOnce) {
    auto key = reg::create_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo");
    ASSERT_TRUE(key);
    EXPECT_FALSE(reg::query_value(*key, "AmbientTemp"));
    std::string text;
    ASSERT_TRUE(platform::posix::read_file(hkcu_file(machine_), text));
    // Adds a second section for a key the file already has, and its value must join that key. The
    // hexadecimal 19 is 25.
    text += "\n[HKEY_CURRENT_USER\\Software\\Orvan\\Kelvo]\n\"AmbientTemp\"=dword:00000019\n";
    ASSERT_TRUE(platform::posix::write_file_atomically(hkcu_file(machine_), text));
    // Uses the key opened before the edit, so the hive has to be read again rather than answered
    // from memory.
    auto ambient = reg::query_value(*key, "AmbientTemp");
    ASSERT_TRUE(ambient);
    EXPECT_EQ(ambient->data, dword(25));
}

TEST_F(Registry, ADamagedHiveIsReadAsFarAsItGoesAndKeptAsideBeforeAWrite) {
    const std::string damaged =
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Orvan\\Kelvo]\n\"Flags\"=dword:00000000\n"
        "\"OutputFlags\"=dword:nonsense\n";
    ASSERT_TRUE(platform::posix::write_file_atomically(hkcu_file(machine_), damaged));
    auto key = reg::open_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo");
    ASSERT_TRUE(key);
    // The value before the bad line is still read, while the malformed one counts as missing.
    EXPECT_EQ(reg::query_value(*key, "Flags")->data, dword(0));
    EXPECT_FALSE(reg::query_value(*key, "OutputFlags"));
    ASSERT_TRUE(reg::set_value(*key, "PollPeriod", reg::kDword, dword(2000)));
    std::string kept;
    // The write replaces the hive with what could be read, so the damaged text must first be kept,
    // byte for byte, beside it.
    ASSERT_TRUE(platform::posix::read_file(hkcu_file(machine_).string() + ".damaged", kept));
    EXPECT_EQ(kept, damaged);
    EXPECT_TRUE(reg::query_value(*key, "Flags"));
}

TEST_F(Registry, SavesLeaveNoTemporaryFilesBehind) {
    auto key = reg::create_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo");
    ASSERT_TRUE(key);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(reg::set_value(*key, "PollPeriod", reg::kDword, dword(i)));
    // A save's temporary file would lie in the same directory under a name starting with a dot.
    for (const auto& entry : fs::directory_iterator(hkcu_file(machine_).parent_path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST_F(Registry, WritersInTwoProcessesLoseNoUpdate) {
    // Created before the fork, because both processes only open the key.
    ASSERT_TRUE(reg::create_key(reg::Root::CurrentUser, "Software\\Test"));
    constexpr int kWrites = 40;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto key = reg::open_key(reg::Root::CurrentUser, "Software\\Test");
        bool ok = key.has_value();
        for (int i = 0; ok && i < kWrites; ++i)
            ok = reg::set_value(*key, "child" + std::to_string(i), reg::kDword, dword(i));
        // Leaves at once, without running the test's teardown or the framework's exit code in the
        // child, which would remove files the parent still uses.
        _exit(ok ? 0 : 1);
    }
    auto key = reg::open_key(reg::Root::CurrentUser, "Software\\Test");
    ASSERT_TRUE(key);
    for (int i = 0; i < kWrites; ++i)
        ASSERT_TRUE(reg::set_value(*key, "parent" + std::to_string(i), reg::kDword, dword(i)));
    int status = 0;
    // The count is right only once the child has finished. Each side writes 40 names of its own,
    // so anything under 80 means one save overwrote the other's.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(reg::enum_values(*key).size(), 2u * kWrites);
}

TEST_F(Registry, NamesAndDepthsBeyondTheOsLimitsAreRefusedWithItsCode) {
    std::string deep_512;
    for (int i = 0; i < 512; ++i) deep_512 += (i ? "\\k" : "k");
    auto top = reg::create_key(reg::Root::CurrentUser, "Software");
    ASSERT_TRUE(top);
    const struct {
        std::string path;
        bool created;
    } keys[] = {{"Software\\" + std::string(255, 'K'), true},
                {"Software\\" + std::string(256, 'K'), false},
                {deep_512, true},
                {deep_512 + "\\k", false}};
    for (const auto& k : keys) {
        platform::os::set_last_error(0);
        EXPECT_EQ(reg::create_key(reg::Root::CurrentUser, k.path).has_value(), k.created)
            << k.path.size();
        EXPECT_EQ(platform::os::last_error(), k.created ? 0u : reg::kErrorInvalidParameter)
            << k.path.size();
    }
    EXPECT_FALSE(reg::open_key(reg::Root::CurrentUser, "Software\\" + std::string(256, 'K')));
    EXPECT_TRUE(reg::enum_subkey(*reg::open_key(reg::Root::CurrentUser, deep_512), 0) ==
                std::nullopt);
    platform::os::set_last_error(0);
    EXPECT_TRUE(reg::set_value(*top, std::string(16383, 'v'), reg::kDword, dword(1)));
    EXPECT_EQ(platform::os::last_error(), 0u);
    EXPECT_FALSE(reg::set_value(*top, std::string(16384, 'v'), reg::kDword, dword(2)));
    EXPECT_EQ(platform::os::last_error(), reg::kErrorInvalidParameter);
    EXPECT_EQ(reg::enum_values(*top).size(), 1u);
}

TEST_F(Registry, AValueNameWithALineBreakIsReadBackAfterTheSave) {
    auto key = reg::create_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo");
    ASSERT_TRUE(key);
    ASSERT_TRUE(reg::set_value(*key, "first\nsecond", reg::kDword, dword(7)));
    ASSERT_TRUE(reg::set_value(*key, "After", reg::kDword, dword(8)));  // the hive read anew
    auto v = reg::query_value(*key, "first\nsecond");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->data, dword(7));
    EXPECT_FALSE(fs::exists(hkcu_file(machine_).string() + ".damaged"));
}

// A save killed midway leaves its temporary beside the hive; the saves of the hive are made
// under the hive's lock, so one whose lock nobody holds is no live save's.
TEST_F(Registry, TemporariesOfKilledSavesGoWhenTheHiveIsNextOpened) {
    const fs::path hive = hkcu_file(machine_);
    const fs::path stale = hive.parent_path() / ("." + hive.filename().string() + ".a1B2c3");
    const fs::path other = hive.parent_path() / ".notes.txt";
    ASSERT_TRUE(platform::posix::write_file_atomically(stale, std::string(4096, 'x')));
    ASSERT_TRUE(platform::posix::write_file_atomically(other, "kept"));
    EXPECT_FALSE(reg::open_key(reg::Root::CurrentUser, "Software\\Orvan\\Kelvo"));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(other));

    // A save in progress in another process: its temporary stays while it lives.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const fs::path live = hive.parent_path() / ("." + hive.filename().string() + ".LiVe00");
    pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        int lock = open((hive.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
        if (lock < 0 || flock(lock, LOCK_EX) != 0) _exit(1);
        std::ofstream(live) << "half a hive";
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    // Changed by hand, the hive is read anew.
    ASSERT_TRUE(platform::posix::write_file_atomically(hive, "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n"));
    EXPECT_TRUE(reg::open_key(reg::Root::CurrentUser, "A"));
    EXPECT_TRUE(fs::exists(live));
    kill(saver, SIGKILL);
    int status = 0;
    waitpid(saver, &status, 0);
    ASSERT_TRUE(platform::posix::write_file_atomically(hive, "REGEDIT4\n[HKEY_CURRENT_USER\\B]\n"));
    EXPECT_TRUE(reg::open_key(reg::Root::CurrentUser, "B"));
    EXPECT_FALSE(fs::exists(live));
    close(ready[0]);
    close(ready[1]);
}

TEST_F(Registry, AGarbageHiveIsReportedInOneLineNamingTheProgram) {
    std::string garbage;
    for (int i = 0; i < 64 * 1024; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    ASSERT_TRUE(platform::posix::write_file_atomically(hkcu_file(machine_), garbage));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reg::open_key(reg::Root::CurrentUser, "Software"));
    std::string err = testing::internal::GetCapturedStderr();
    const std::string program = platform::os::executable_path().filename().string();
    EXPECT_EQ(err.rfind(program + ": registry " + hkcu_file(machine_).string() + ": line 1: ", 0),
              0u)
        << err;
    EXPECT_NE(err.find(" more problems)\n"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// A hive is written whole, header first and every line ended: one without its header, or whose
// last line is cut, is damaged; it is reported once, and kept aside before the next save.
TEST_F(Registry, AnEmptyOrCutHiveIsReportedOnceAndKeptAside) {
    const fs::path hklm = platform::sim::hive_file(machine_.dir(), true);
    std::string saved;
    ASSERT_TRUE(platform::posix::read_file(hklm, saved));
    const auto cut_at = [&](std::string_view inside) {
        return saved.substr(0, saved.find(inside) + inside.size());
    };
    const struct {
        const char* what;
        std::string text;
        const char* problem;
    } cases[] = {
        {"empty", "", ": empty\n"},
        {"no header", saved.substr(saved.find('\n') + 1), ": no REGEDIT4 header"},
        {"cut inside a key line", cut_at("[HKEY_LOCAL_MACHINE\\HARD"), ": cut short, ignored"},
        {"cut inside hex data", cut_at("hex:"), ": cut short, ignored"},
        {"cut after a continued line", cut_at("\\\n"), ": cut short, ignored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(platform::posix::write_file_atomically(hklm, c.text));
        testing::internal::CaptureStderr();
        reg::open_key(reg::Root::LocalMachine, "HARDWARE");
        reg::open_key(reg::Root::LocalMachine, "SOFTWARE");
        // The save reads the same file again: nothing new to say.
        ASSERT_TRUE(reg::create_key(reg::Root::LocalMachine, "SOFTWARE\\Lab"));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("registry " + hklm.string() + ": "), std::string::npos) << err;
        EXPECT_NE(err.find(c.problem), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        std::string kept;
        ASSERT_TRUE(platform::posix::read_file(hklm.string() + ".damaged", kept));
        EXPECT_EQ(kept, c.text);
    }
}

// A link in place of a hive leads out of the machine: what it points to is neither read, nor
// kept aside, nor written; the next save puts a hive of the machine's own in its place.
TEST_F(Registry, ALinkInPlaceOfAHiveIsNotRead) {
    const fs::path outside = kelvo_test::make_temp_dir("kelvo-outside");
    const std::string text = "REGEDIT4\n[HKEY_CURRENT_USER\\Outside]\n";
    std::ofstream(outside / "hive.reg") << text;
    fs::remove(hkcu_file(machine_));
    fs::create_symlink(outside / "hive.reg", hkcu_file(machine_));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reg::open_key(reg::Root::CurrentUser, "Outside"));
    ASSERT_TRUE(reg::create_key(reg::Root::CurrentUser, "Software\\Lab"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("registry " + hkcu_file(machine_).string() + ": is a link, not followed"),
              std::string::npos)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(hkcu_file(machine_))));
    EXPECT_FALSE(fs::exists(hkcu_file(machine_).string() + ".damaged"));
    EXPECT_FALSE(reg::open_key(reg::Root::CurrentUser, "Outside"));
    std::string still;
    ASSERT_TRUE(platform::posix::read_file(outside / "hive.reg", still));
    EXPECT_EQ(still, text);
    fs::remove_all(outside);
}

// A hive file that is not a regular file (here a pipe nobody writes to) is refused unread and
// reported once; the next save writes a regular hive in its place.
TEST_F(Registry, AHiveThatIsNotARegularFileIsRefusedUnreadAndReplacedAtTheNextSave) {
    std::filesystem::remove(hkcu_file(machine_));
    ASSERT_EQ(mkfifo(hkcu_file(machine_).c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reg::open_key(reg::Root::CurrentUser, "Software"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("registry " + hkcu_file(machine_).string() + ": is not a regular file"),
              std::string::npos)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    testing::internal::CaptureStderr();
    auto key = reg::create_key(reg::Root::CurrentUser, "Software\\Lab");
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(key);
    EXPECT_TRUE(reg::set_value(*key, "Runs", reg::kDword, dword(3)));
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::filesystem::symlink_status(hkcu_file(machine_))));
    EXPECT_EQ(reg::query_value(*key, "Runs")->data, dword(3));
}

// Needs no machine, hence a plain test. Short and long names are both understood, in any case, and
// an unknown root gives nothing.
TEST(RegistryRoots, NamesOfTheRoots) {
    EXPECT_EQ(reg::parse_root("hkcu"), reg::Root::CurrentUser);
    EXPECT_EQ(reg::parse_root("HKEY_LOCAL_MACHINE"), reg::Root::LocalMachine);
    EXPECT_FALSE(reg::parse_root("HKCR"));
    EXPECT_EQ(reg::root_name(reg::Root::CurrentUser), "HKEY_CURRENT_USER");
}

}  // namespace
