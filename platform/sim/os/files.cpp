#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/codepage.h"
#include "platform/sim/machine.h"
#include "posix/atomic_file.h"

namespace platform::files {
namespace {

namespace fs = std::filesystem;

int open_locked(const fs::path& path, int flags) {
    // A path the user gave: a link there is followed, and a new file is made as any program
    // makes one.
    int fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    // No sharing: a file another writer has open cannot be opened.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

fs::path host_path(std::string_view path) {
    std::string text = cp1252_to_utf8(path);
    fs::path base;
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
        base = sim::drive_dir(sim::machine_dir(), text[0]);
        text.erase(0, 2);
        while (!text.empty() && (text[0] == '\\' || text[0] == '/')) text.erase(0, 1);
    }
    for (char& c : text)
        if (c == '\\') c = '/';
    return base.empty() ? fs::path(text) : base / text;
}

std::optional<time::LocalTime> modified_time(std::string_view path) {
    struct stat st {};
    if (::stat(host_path(path).c_str(), &st) != 0) return std::nullopt;
    return time::local_time_at(st.st_mtim.tv_sec, static_cast<int>(st.st_mtim.tv_nsec / 1000000));
}

Opened open_always(std::string_view path) {
    fs::path host = host_path(path);
    Opened opened;
    int fd = open_locked(host, O_CREAT | O_EXCL);
    if (fd < 0 && errno == EEXIST) {
        opened.already_existed = true;
        fd = open_locked(host, 0);
    }
    if (fd < 0) return opened;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return opened;
    }
    opened.file.emplace(File(fd, host));
    return opened;
}

File::File(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      replace_(other.replace_),
      pending_(std::move(other.pending_)),
      failure_(std::move(other.failure_)),
      replacement_(std::move(other.replacement_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        replace_ = other.replace_;
        pending_ = std::move(other.pending_);
        failure_ = std::move(other.failure_);
        replacement_ = std::move(other.replacement_);
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0) close(fd_);
}

void File::begin_replace() {
    replace_ = true;
    pending_.clear();
    replacement_.reset();
}

void File::begin_append() {
    replace_ = false;
    pending_.clear();
    replacement_.reset();
}

void File::write(std::string_view bytes) {
    pending_.append(bytes);
    // A large replacement is written beside the file as it comes rather than held in memory.
    constexpr std::size_t kHoldAtMost = 4 * 1024 * 1024;
    if (replace_ && pending_.size() >= kHoldAtMost) hand_over_pending();
}

void File::hand_over_pending() {
    if (!replacement_)
        replacement_ = std::make_unique<posix::AtomicFileWriter>(path_, posix::AtLink::follow);
    replacement_->write(pending_);
    pending_.clear();
}

bool File::commit() {
    failure_.clear();
    if (fd_ < 0) {
        pending_.clear();
        replacement_.reset();
        failure_ = std::strerror(EBADF);
        return false;
    }
    if (replace_) {
        hand_over_pending();
        errno = 0;
        bool stored = replacement_->commit();
        int error = errno;
        replacement_.reset();
        if (!stored) {
            failure_ = error ? std::strerror(error) : "the file could not be replaced";
            return false;
        }
        // The name now holds a new file: hold that one, as the open handle would.
        int fd = open_locked(path_, 0);
        if (fd >= 0) {
            close(fd_);
            fd_ = fd;
        }
        replace_ = false;
        return true;
    }
    std::string bytes = std::move(pending_);
    pending_.clear();
    off_t end = lseek(fd_, 0, SEEK_END);
    if (end < 0) {
        failure_ = std::strerror(errno);
        return false;
    }
    // The bytes go to the disk at once, unbuffered: a full disk shows here, never later.
    if (posix::write_all(fd_, bytes) && fsync(fd_) == 0) return true;
    failure_ = std::strerror(errno);
    int rolled_back = ftruncate(fd_, end);  // nothing of a failed append stays behind
    (void)rolled_back;
    return false;
}

FileBytes read_file(std::string_view path, std::uintmax_t max_bytes) {
    return read_host_file(host_path(path), max_bytes);
}

std::string write_whole_file(std::string_view path, std::string_view bytes) {
    errno = 0;
    if (posix::write_file_atomically(host_path(path), bytes, posix::AtLink::follow)) return {};
    return std::strerror(errno ? errno : EIO);
}

OpenedLines open_lines(std::string_view path) {
    return open_host_lines(host_path(path));
}

}  // namespace platform::files
