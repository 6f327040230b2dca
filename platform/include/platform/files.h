// Files of the machine. Paths are the system's own Windows-1252 text: "C:\..." lies on the
// machine's C: drive, "Z:\..." on the host from its root, any other path on the host
// (backslashes read as separators).
//
// Writes are transactional so that no file is ever left half-written: after begin_replace() the
// bytes written replace the whole file at commit(); after begin_append() they are added at its
// end at commit(), or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/time.h"

namespace platform::posix {
class AtomicFileWriter;
}

namespace platform::files {

struct Opened;
PLATFORM_API Opened open_always(std::string_view path);

class PLATFORM_API File {
public:
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();  // an uncommitted write is dropped

    void begin_replace();  // the start of the file, cut there
    void begin_append();   // the end of the file
    void write(std::string_view bytes);
    bool commit();  // false when the bytes could not be stored; the file is then as before
    // Why the last commit stored nothing, in the OS's words ("No space left on device").
    const std::string& failure() const { return failure_; }

private:
    friend Opened open_always(std::string_view path);
    File(int fd, std::filesystem::path path);
    void hand_over_pending();  // a replacement's bytes so far go on their way to the disk
    int fd_ = -1;
    std::filesystem::path path_;
    bool replace_ = false;
    std::string pending_;
    std::string failure_;
    std::unique_ptr<posix::AtomicFileWriter> replacement_;  // once it grew past a few MiB
};

struct Opened {
    std::optional<File> file;  // empty when the file could not be opened or created
    bool already_existed = false;
};

// Opens for writing, creating the file when missing, with no sharing: a file another
// writer holds open cannot be opened.
PLATFORM_API Opened open_always(std::string_view path);

// A whole file's bytes, or in words why there are none ("is not a regular file", "is larger
// than 1 MiB", "cannot be read: No such file or directory").
struct FileBytes {
    std::optional<std::string> bytes;
    std::string refusal;
};

// The whole file if it is a regular file of at most `max_bytes`; a device, a pipe or a folder
// is refused without reading, a file that grows past the limit while read is refused.
PLATFORM_API FileBytes read_file(std::string_view path, std::uintmax_t max_bytes);
// The same for a path of the host.
PLATFORM_API FileBytes read_host_file(const std::filesystem::path& file, std::uintmax_t max_bytes);

// Writes a whole file the user names at once: the bytes replace it, or it is as it was (a link
// there is followed, as any program would). Empty on success, else the OS's reason.
PLATFORM_API std::string write_whole_file(std::string_view path, std::string_view bytes);

struct OpenedLines;
PLATFORM_API OpenedLines open_host_lines(const std::filesystem::path& file);

// A regular file read one line at a time through a buffer of its own, from its start as often
// as asked: a reader's memory stays the same whatever the file's size. Each reading stops at the
// size the file had when it was opened, so that rows appended meanwhile never make two readings
// differ.
class PLATFORM_API LineFile {
public:
    LineFile(LineFile&& other) noexcept;
    LineFile& operator=(LineFile&& other) noexcept;
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;
    ~LineFile();

    // Each line without its '\n'; a line longer than `longest` bytes comes as its first
    // `longest` with `whole` false. False, with `failure()` saying why, when the file could not
    // be read to the size it had (it was cut meanwhile, or a read failed).
    bool each_line(const std::function<void(std::string_view line, bool whole)>& line,
                   std::size_t longest);
    const std::string& failure() const { return failure_; }
    // When the file was last written as it was opened, in local time.
    const time::LocalTime& modified() const { return modified_; }
    std::uintmax_t size() const { return size_; }

private:
    friend OpenedLines open_host_lines(const std::filesystem::path& file);
    LineFile(int fd, std::uintmax_t size, const time::LocalTime& modified);
    int fd_ = -1;
    std::uintmax_t size_ = 0;
    time::LocalTime modified_;
    std::string failure_;
};

struct OpenedLines {
    std::optional<LineFile> file;
    std::string refusal;  // why there is none: "is a folder, not a file", "is not a regular file"
};

// Opens a regular file to be read line by line; a folder, a device or a pipe is refused
// without reading (and without waiting for a pipe's writer).
PLATFORM_API OpenedLines open_lines(std::string_view path);
// The same for a path of the host.
PLATFORM_API OpenedLines open_host_lines(const std::filesystem::path& file);

// When the file was last written, in local time; nullopt when it cannot be seen.
PLATFORM_API std::optional<time::LocalTime> modified_time(std::string_view path);

// Where a system path lies on the host.
PLATFORM_API std::filesystem::path host_path(std::string_view path);

// The system's spelling of a path a user or the host gives: an absolute host path becomes a
// path on drive Z: ("/home/lab/x.csv" is "Z:\home\lab\x.csv"); any other is kept as it is.
PLATFORM_API std::string system_path(std::string_view path);

}  // namespace platform::files
