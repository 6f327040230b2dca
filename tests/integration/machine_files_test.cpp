// The machine's own folders and files: private to their owner, never written through a link,
// and nothing a killed write left behind stays.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/debug_output.h"
#include "platform/machine_dirs.h"
#include "platform/registry.h"
#include "platform/sim/lpt_capture.h"
#include "platform/sim/machine.h"
#include "support/run_program.h"
#include "support/temp_machine.h"

namespace {

namespace sim = platform::sim;
namespace reg = platform::registry;
namespace fs = std::filesystem;

fs::path kernel_image(const fs::path& machine) {
    return sim::drive_dir(machine, 'C') / "WINDOWS" / "System32" / "NTOSKRNL.exe";
}

void boot_default(const fs::path& machine) {
    auto profile = sim::load_profile(sim::kDefaultProfile);
    ASSERT_TRUE(profile.profile) << profile.error;
    auto booted = sim::boot(machine, *profile.profile);
    ASSERT_TRUE(booted.ok) << booted.error;
}

mode_t mode_of(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets the umask for a scope.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

struct PlantedLink {
    const char* what;
    std::function<fs::path(const fs::path&)> file;  // in the machine
    std::function<void(const fs::path&)> write;     // what writes it
};

// A link planted at a file the programs write, to a file elsewhere or to nothing: the write
// replaces the link itself, what it pointed to stays as it was, and the machine goes on.
TEST(MachineFiles, ALinkAtAFileTheMachineWritesIsReplacedNeverFollowed) {
    auto create_key = [](reg::Root root) {
        return [root](const fs::path&) { ASSERT_TRUE(reg::create_key(root, "Software\\Lab")); };
    };
    const PlantedLink cases[] = {
        {"profile", sim::profile_copy, boot_default},
        {"kernel image", kernel_image, boot_default},
        {"machine lock", [](const fs::path& m) { return m / "machine.lock"; }, boot_default},
        {"user hive", [](const fs::path& m) { return sim::hive_file(m, false); },
         create_key(reg::Root::CurrentUser)},
        {"machine hive", [](const fs::path& m) { return sim::hive_file(m, true); },
         create_key(reg::Root::LocalMachine)},
        {"hive lock", [](const fs::path& m) { return sim::hive_file(m, false).string() + ".lock"; },
         create_key(reg::Root::CurrentUser)},
        {"lpt capture", sim::lpt_capture_file,
         [](const fs::path&) { sim::capture_lpt_byte(0x378, 65); }},
        {"debug listeners",
         [](const fs::path& m) {
             return sim::debug_dir(m).parent_path() /
                    (sim::debug_dir(m).filename().string() + ".listeners");
         },
         [](const fs::path&) { EXPECT_TRUE(platform::debug::Listener::start()); }},
    };
    const fs::path outside = kelvo_test::make_temp_dir("kelvo-outside");
    for (const auto& c : cases) {
        for (bool to_nothing : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (to_nothing ? ", a link to nothing" : ""));
            kelvo_test::TempMachine machine;
            const fs::path file = c.file(machine.dir());
            const fs::path target = outside / (to_nothing ? "nothing" : "kept");
            fs::remove(target);
            if (!to_nothing) std::ofstream(target) << "kept\n";
            fs::create_directories(file.parent_path());
            fs::remove(file);
            fs::create_symlink(target, file);

            c.write(machine.dir());

            if (to_nothing)
                EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
            else
                EXPECT_EQ(kelvo_test::slurp(target), "kept\n");
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
            EXPECT_TRUE(sim::is_powered(machine.dir()));
            EXPECT_TRUE(reg::create_key(reg::Root::CurrentUser, "Software\\After"));
        }
    }
    fs::remove_all(outside);
}

// A link in place of the hardware state is not the machine's state: nothing maps what it leads
// to, and the next boot puts a state of its own in its place.
TEST(MachineFiles, ALinkInPlaceOfTheHardwareStateIsNeverMapped) {
    kelvo_test::TempMachine machine;
    const fs::path outside = kelvo_test::make_temp_dir("kelvo-outside");
    const fs::path copy = outside / "hardware.state";
    fs::copy_file(sim::state_file(machine.dir()), copy);
    const std::string before = kelvo_test::slurp(copy);
    fs::remove(sim::state_file(machine.dir()));
    fs::create_symlink(copy, sim::state_file(machine.dir()));

    EXPECT_FALSE(sim::is_powered(machine.dir()));
    boot_default(machine.dir());
    EXPECT_TRUE(sim::is_powered(machine.dir()));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(sim::state_file(machine.dir()))));
    EXPECT_EQ(kelvo_test::slurp(copy), before);
    fs::remove_all(outside);
}

// Whatever the umask, the machine's folders are its owner's alone; its files are made as any
// program makes one, 0666 less the umask.
TEST(MachineFiles, FoldersArePrivateAndFilesAreMadeWithTheUmask) {
    const struct { mode_t umask, file_mode; } cases[] = {{0000, 0666}, {0022, 0644}, {0077, 0600}};
    for (const auto& c : cases) {
        SCOPED_TRACE("umask " + std::to_string(c.umask));
        kelvo_test::TempMachine parent(false);
        const fs::path machine = parent.dir() / "lab" / "machine";
        sim::select_machine(machine);
        {
            Umask umask(c.umask);
            boot_default(machine);
            sim::capture_lpt_byte(0x378, 65);
            auto listener = platform::debug::Listener::start();
            EXPECT_TRUE(listener);
        }
        for (const fs::path& dir :
             {parent.dir() / "lab", machine, machine / "registry", sim::drive_dir(machine, 'C'),
              sim::drive_dir(machine, 'C') / "WINDOWS" / "System32" / "DRIVERS",
              sim::lpt_capture_file(machine).parent_path(), sim::debug_dir(machine)})
            EXPECT_EQ(mode_of(dir), 0700u) << dir;
        for (const fs::path& file : {sim::profile_copy(machine), sim::hive_file(machine, true),
                                     sim::hive_file(machine, false), kernel_image(machine),
                                     sim::lpt_capture_file(machine), machine / "machine.lock"})
            EXPECT_EQ(mode_of(file), c.file_mode) << file;
    }
}

// A machine whose folders anybody could write (made under umask 000 before its folders were
// private) is its owner's alone again at its next boot; the folders it makes are so at once.
TEST(MachineFiles, AnOpenMachineIsTightenedAtBoot) {
    kelvo_test::TempMachine machine;
    const fs::path debug = sim::debug_dir(machine.dir());
    fs::create_directories(debug);
    const fs::path dirs[] = {machine.dir(), machine.dir() / "registry", debug};
    for (const auto& dir : dirs) fs::permissions(dir, fs::perms::all);
    boot_default(machine.dir());
    for (const auto& dir : dirs) EXPECT_EQ(mode_of(dir), 0700u) << dir;

    // A folder that held no machine before (one shared, which the user named) keeps its mode.
    kelvo_test::TempMachine parent(false);
    const fs::path shared = parent.dir() / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    boot_default(shared);
    EXPECT_EQ(mode_of(shared), 01777u);
    EXPECT_EQ(mode_of(shared / "registry"), 0700u);
}

// A boot killed while it filled the hardware state left the state's temporary; the next boot
// or power-on, made under the machine's lock as every fill is, removes it.
TEST(MachineFiles, TheTemporaryOfAKilledBootGoesAtTheNextPowerOn) {
    kelvo_test::TempMachine machine;
    const fs::path stale = machine.dir() / ".hardware.a1B2c3";
    const fs::path other = machine.dir() / ".hardware.notes";
    std::ofstream(stale) << std::string(4096, 'x');
    std::ofstream(other) << "kept";
    ASSERT_TRUE(sim::power_off(machine.dir()).ok);
    ASSERT_TRUE(sim::power_on(machine.dir()).ok);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(other));
    std::ofstream(stale) << std::string(4096, 'x');
    boot_default(machine.dir());
    EXPECT_FALSE(fs::exists(stale));
}

}  // namespace
