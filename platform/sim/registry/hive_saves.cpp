#include "sim/registry/hive_saves.h"

#include "posix/atomic_file.h"

namespace platform::sim {
namespace fs = std::filesystem;

fs::path hive_lock_file(const fs::path& hive) {
    return hive.string() + ".lock";
}

void remove_killed_saves(const fs::path& hive) {
    posix::remove_abandoned_temporaries(hive);
}

void remove_killed_saves_if_unlocked(const fs::path& hive) {
    posix::FileLock lock(hive_lock_file(hive), false);
    if (lock.held()) remove_killed_saves(hive);
}

bool save_hive(const fs::path& file, const Hive& hive) {
    posix::FileLock lock(hive_lock_file(file));
    return lock.held() && posix::write_file_atomically(file, serialize_hive(hive));
}

}  // namespace platform::sim
