// Whole-file writes that never leave a half-written file: readers see the old bytes or the new.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/export.h"

namespace platform::posix {

// Exported, as the tests write and read a machine's files with them.
PLATFORM_API bool write_file_atomically(const std::filesystem::path& file, std::string_view bytes);

// Where a write of `file` lands: through a link to a regular file, so that the file stays where
// the link points; a link to anything else (a device, a pipe, nothing) is replaced itself, never
// what it points to.
PLATFORM_API std::filesystem::path atomic_write_target(const std::filesystem::path& file);

// A new content for `file` written in pieces beside it and put in its place whole by commit():
// until then readers see the old file, and one never committed leaves nothing behind. The
// pieces go on their way to the disk as they come, so that commit() has little left to wait for.
class PLATFORM_API AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::filesystem::path& file);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);  // a failure shows at commit()
    bool commit();                       // false: the file is as before

private:
    std::filesystem::path target_;
    std::string temp_;
    int fd_ = -1;
    bool failed_ = false;
    std::uint64_t written_ = 0, flushed_ = 0;
};

// Reads a whole file; false when it cannot be read.
PLATFORM_API bool read_file(const std::filesystem::path& file, std::string& bytes);

// Holds an exclusive advisory lock on a lock file for its lifetime (machine-wide critical
// sections between processes). Without `wait` the lock is taken only when it is free at once.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& lock_file, bool wait = true);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace platform::posix
