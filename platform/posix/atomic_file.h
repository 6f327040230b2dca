// Whole-file writes that never leave a half-written file: readers see the old bytes or the new.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform::posix {

// What a write does with a link found at the path it writes.
enum class AtLink {
    replace,  // a file of the machine: the link itself gives way to the new file
    follow,   // a file the user named: written where the link leads, as any program would
};

// A new file is 0666 less the umask; one written anew keeps its mode. On failure errno says why.
bool write_file_atomically(const std::filesystem::path& file, std::string_view bytes,
                           AtLink at_link = AtLink::replace);

// Where a write of `file` lands. Followed, a link to a regular file leads to that file, so that
// it stays where the link points; a link to anything else (a device, a pipe, nothing) is
// replaced itself, never what it points to.
std::filesystem::path atomic_write_target(const std::filesystem::path& file, AtLink at_link);

// Removes the temporaries that writes of `file` killed midway left beside it. The caller knows
// that no write of `file` is under way (it holds the lock every such write is made under).
void remove_abandoned_temporaries(const std::filesystem::path& file);
// The same for temporaries named as mkstemp names them: `prefix` and six letters or digits.
void remove_abandoned_temporaries(const std::filesystem::path& dir, const std::string& prefix);

// A new content for `file` written in pieces beside it and put in its place whole by commit():
// until then readers see the old file, and one never committed leaves nothing behind. The
// pieces go on their way to the disk as they come, so that commit() has little left to wait for.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::filesystem::path& file, AtLink at_link = AtLink::replace);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);   // a failure shows at commit()
    bool commit();                        // false: the file is as before
    int error() const { return error_; }  // errno of the first failure; 0 when none

private:
    std::filesystem::path target_;
    std::string temp_;
    int fd_ = -1;
    bool failed_ = false;
    int error_ = 0;
    std::uint64_t written_ = 0, flushed_ = 0;
};

// Writes every byte of `bytes` to `fd`, going on after an interrupted write; false when a write
// fails (errno says why) or writes nothing.
bool write_all(int fd, std::string_view bytes);

// Reads a whole file; false when it cannot be read.
bool read_file(const std::filesystem::path& file, std::string& bytes);

// Holds an exclusive advisory lock on a lock file for its lifetime (machine-wide critical
// sections between processes). Without `wait` the lock is taken only when it is free at once.
// The lock file is a file of the machine: a link in its place is replaced, never followed.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& lock_file, bool wait = true);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }
    int error() const { return error_; }  // errno of the failure when not held

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace platform::posix
