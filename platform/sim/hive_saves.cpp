#include "sim/hive_saves.h"

#include <cctype>
#include <string>

#include "posix/atomic_file.h"

namespace platform::sim {
namespace {

namespace fs = std::filesystem;

// The name the atomic writer gives a temporary: ".HKCU.reg." and mkstemp's six letters or digits.
bool is_temporary_of(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

}  // namespace

fs::path hive_lock_file(const fs::path& hive) {
    return hive.string() + ".lock";
}

void remove_killed_saves(const fs::path& hive) {
    std::error_code ec;
    fs::path target = posix::atomic_write_target(hive);  // where the writer puts its temporaries
    const std::string prefix = "." + target.filename().string() + ".";
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!is_temporary_of(it->path().filename().string(), prefix)) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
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
