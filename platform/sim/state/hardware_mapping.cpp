#include "sim/state/hardware_state.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "platform/sim/machine.h"
#include "posix/atomic_file.h"
#include "posix/file_room.h"
#include "posix/shared_word.h"
#include "sim/state/holding.h"

namespace platform::sim {
namespace {

constexpr std::uint32_t kMagic = 0x4B4C5648;  // "HVLK"
constexpr std::uint32_t kVersion = 16;

// Tells every process that maps the state of `fd` (no longer the machine's file) to map the
// machine's file again, and wakes what sleeps on the state; closes `fd`.
void retire(int fd) {
    if (fd < 0) return;
    struct stat st {};
    void* map = MAP_FAILED;
    if (fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) == sizeof(HardwareState))
        map = mmap(nullptr, sizeof(HardwareState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return;
    auto& old = *static_cast<HardwareState*>(map);
    if (old.magic == kMagic && old.version == kVersion) {
        std::atomic_ref(old.retired).store(1, std::memory_order_release);
        wake_broadcast_watches(old);
    }
    munmap(map, sizeof(HardwareState));
}

}  // namespace

// The prefix of the file a state is filled in before it is published.
constexpr const char* kTemporaryPrefix = ".hardware.";

void HardwareMapping::remove_abandoned(const std::filesystem::path& machine) {
    posix::remove_abandoned_temporaries(machine, kTemporaryPrefix);
}

bool HardwareMapping::create(const std::filesystem::path& machine,
                             const std::function<void(HardwareState&)>& fill) {
    // Filled in a file of its own and published whole by rename: no process maps half a state.
    std::string temp = (machine / (std::string(kTemporaryPrefix) + "XXXXXX")).string();
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    void* map = MAP_FAILED;
    // Every block is allocated now: a write to a page of the state later (a request logged in a
    // ring's next page) never waits for the file system to find room for it.
    if (posix::allocate_for_mapping(fd, sizeof(HardwareState), state_file(machine)))
        map = mmap(nullptr, sizeof(HardwareState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    auto& fresh = *static_cast<HardwareState*>(map);
    fill(fresh);
    fresh.magic = kMagic;
    fresh.version = kVersion;
    fresh.size = sizeof(HardwareState);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    bool ok = pthread_mutex_init(&fresh.mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    ok = munmap(map, sizeof(HardwareState)) == 0 && ok;
    ok = fsync(fd) == 0 && ok;
    close(fd);
    int old = ::open(state_file(machine).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (ok && rename(temp.c_str(), state_file(machine).c_str()) == 0) {
        retire(old);
        return true;
    }
    if (old >= 0) close(old);
    unlink(temp.c_str());
    return false;
}

void HardwareMapping::remove(const std::filesystem::path& machine) {
    int old = ::open(state_file(machine).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    ::unlink(state_file(machine).c_str());
    retire(old);
}

void wake_broadcast_watches(HardwareState& state) {
    std::atomic_ref(state.broadcast_wake).fetch_add(1);
    posix::wake_word(state.broadcast_wake);
}

bool HardwareMapping::retired() const {
    return std::atomic_ref(state_->retired).load(std::memory_order_acquire) != 0;
}

std::unique_ptr<HardwareMapping> HardwareMapping::open(const std::filesystem::path& machine) {
    // A link in the state's place is none of the machine's: what it leads to is never mapped.
    int fd = ::open(state_file(machine).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) != sizeof(HardwareState)) {
        close(fd);
        return nullptr;
    }
    void* map = mmap(nullptr, sizeof(HardwareState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return nullptr;
    auto* state = static_cast<HardwareState*>(map);
    if (state->magic != kMagic || state->version != kVersion ||
        state->size != sizeof(HardwareState)) {
        munmap(map, sizeof(HardwareState));
        return nullptr;
    }
    return std::unique_ptr<HardwareMapping>(new HardwareMapping(state, sizeof(HardwareState)));
}

HardwareMapping::~HardwareMapping() {
    munmap(state_, size_);
}

HardwareMapping::Lock::Lock(HardwareMapping& m) : m_(m) {
    int rc = pthread_mutex_lock(&m_.state_->mutex);
    if (rc == EOWNERDEAD) {
        abandoned_ = true;
        pthread_mutex_consistent(&m_.state_->mutex);
    }
}

HardwareMapping::Lock::~Lock() {
    pthread_mutex_unlock(&m_.state_->mutex);
}

}  // namespace platform::sim

namespace platform::sim {

namespace {
std::atomic<bool> g_hardware_changed{false};
}  // namespace

void hardware_changed() {
    g_hardware_changed = true;
}

namespace {

// The state of the machine this process runs on, mapped again when needed; `left` and `taken`
// receive the mappings let go of and taken up.
std::shared_ptr<HardwareMapping> map_current(std::shared_ptr<HardwareMapping>& left,
                                             std::shared_ptr<HardwareMapping>& taken,
                                             std::filesystem::path& left_dir,
                                             std::filesystem::path& dir) {
    // Mapped again when this process moved to another machine (a test selects one) or the
    // state was retired (the machine powered off or anew). A state file removed by hand is
    // noticed at the next look at the file, at most a second later.
    static std::mutex mutex;
    static std::uint64_t mapped_generation = 0;
    static ino_t mapped_inode = 0;
    static std::shared_ptr<HardwareMapping> mapping;
    static std::filesystem::path mapped_dir;
    static std::chrono::steady_clock::time_point checked;
    std::lock_guard lock(mutex);
    // Most calls find the mapping as it was: nothing is copied for them.
    auto let_go = [&] {
        left_dir = mapped_dir;
        left = std::exchange(mapping, nullptr);
    };
    if (g_hardware_changed.exchange(false) && mapping) let_go();
    auto now = std::chrono::steady_clock::now();
    std::uint64_t generation = base::machine_generation();
    if (mapping && !mapping->retired() && generation == mapped_generation &&
        now - checked < std::chrono::seconds(1))
        return mapping;
    dir = machine_dir();
    checked = now;
    struct stat st {};
    if (::stat(state_file(dir).c_str(), &st) != 0) {
        if (mapping) let_go();
        return nullptr;
    }
    if (!mapping || mapping->retired() || generation != mapped_generation ||
        st.st_ino != mapped_inode) {
        if (mapping) let_go();
        mapping = HardwareMapping::open(dir);
        taken = mapping;
        mapped_dir = dir;
        mapped_generation = generation;
        mapped_inode = st.st_ino;
    }
    return mapping;
}

}  // namespace

std::shared_ptr<HardwareMapping> current_hardware() {
    std::shared_ptr<HardwareMapping> left, taken;
    std::filesystem::path left_dir, dir;
    auto mapping = map_current(left, taken, left_dir, dir);
    // The one place a program starts using its machine, out of the lock above.
    if (left) {
        release_machine(left.get(), left_dir);
        // A watch of this process sleeping on the state let go of looks at the machine again.
        wake_broadcast_watches(left->state());
    }
    hold_machine(taken.get(), dir);
    return mapping;
}

}  // namespace platform::sim
