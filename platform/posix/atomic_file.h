// Whole-file writes that never leave a half-written file: readers see the old bytes or the new.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/export.h"

namespace platform::posix {

// Exported, as the tests write and read a machine's files with them.
PLATFORM_API bool write_file_atomically(const std::filesystem::path& file, std::string_view bytes);

// Reads a whole file; false when it cannot be read.
PLATFORM_API bool read_file(const std::filesystem::path& file, std::string& bytes);

// Holds an exclusive advisory lock on a lock file for its lifetime (machine-wide critical
// sections between processes).
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& lock_file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace platform::posix
