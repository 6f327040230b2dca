#include "posix/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>

#include "posix/private_files.h"

namespace platform::posix {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

constexpr std::size_t kTemporaryLetters = 6;  // after ".NAME.", as mkstemp makes them

std::string temporary_prefix(const std::filesystem::path& file) {
    return "." + file.filename().string() + ".";
}

// Made as mkstemp makes one, but 0666 less the umask rather than 0600: the file it becomes is
// created as any other program creates one.
int create_temporary(const std::filesystem::path& file, std::string& temp) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}() ^
                                        static_cast<std::uint64_t>(getpid())};
    const std::string base = (file.parent_path() / temporary_prefix(file)).string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = base;
        for (std::size_t i = 0; i < kTemporaryLetters; ++i)
            temp += kLetters[random() % (sizeof kLetters - 1)];
        int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool is_temporary_of(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + kTemporaryLetters || !name.starts_with(prefix)) return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

}  // namespace

std::filesystem::path atomic_write_target(const std::filesystem::path& file, AtLink at_link) {
    if (at_link == AtLink::replace) return file;
    std::error_code ec;
    std::filesystem::path target = std::filesystem::weakly_canonical(file, ec);
    struct stat resolved {};
    if (ec || ::stat(target.c_str(), &resolved) != 0 || !S_ISREG(resolved.st_mode)) return file;
    return target;
}

void remove_abandoned_temporaries(const std::filesystem::path& file) {
    remove_abandoned_temporaries(file.parent_path(), temporary_prefix(file));
}

void remove_abandoned_temporaries(const std::filesystem::path& dir, const std::string& prefix) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_temporary_of(it->path().filename().string(), prefix)) continue;
        std::error_code ignored;
        std::filesystem::remove(it->path(), ignored);
    }
}

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& file, AtLink at_link) {
    target_ = atomic_write_target(file, at_link);
    fd_ = create_temporary(target_, temp_);
    if (fd_ < 0) {
        failed_ = true;
        error_ = errno;
        return;
    }
    // A file written anew keeps its mode; a link replaced is no file whose mode to keep.
    struct stat st {};
    if (::lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd_, st.st_mode & 07777);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ < 0) return;
    close(fd_);
    ::unlink(temp_.c_str());
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (failed_) return;
    failed_ = !write_all(fd_, bytes);
    if (failed_) error_ = errno ? errno : EIO;
    written_ += bytes.size();
    // Started now, the disk's work goes on while more is written.
    constexpr std::uint64_t kFlushEvery = 8 * 1024 * 1024;
    if (!failed_ && written_ - flushed_ >= kFlushEvery) {
        sync_file_range(fd_, static_cast<off_t>(flushed_), static_cast<off_t>(written_ - flushed_),
                        SYNC_FILE_RANGE_WRITE);
        flushed_ = written_;
    }
}

bool AtomicFileWriter::commit() {
    if (fd_ < 0) return false;
    bool ok = !failed_;
    if (ok && fsync(fd_) != 0) {
        ok = false;
        error_ = errno;
    }
    if (close(fd_) != 0 && ok) {
        ok = false;
        error_ = errno;
    }
    fd_ = -1;
    if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        ok = false;
        error_ = errno;
    }
    if (ok) {
        int dir = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
        return true;
    }
    ::unlink(temp_.c_str());
    return false;
}

bool write_file_atomically(const std::filesystem::path& file, std::string_view bytes,
                           AtLink at_link) {
    AtomicFileWriter writer(file, at_link);
    writer.write(bytes);
    if (writer.commit()) return true;
    errno = writer.error();
    return false;
}

bool read_file(const std::filesystem::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    bytes = std::move(buffer).str();
    return true;
}

FileLock::FileLock(const std::filesystem::path& lock_file, bool wait) {
    fd_ = open_private_file(lock_file, O_RDWR | O_CREAT);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    while (flock(fd_, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            error_ = errno;
            close(fd_);
            fd_ = -1;
            return;
        }
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing drops the lock
}

}  // namespace platform::posix
