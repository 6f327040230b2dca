#include "posix/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace platform::posix {

namespace {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::filesystem::path atomic_write_target(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path target = std::filesystem::weakly_canonical(file, ec);
    struct stat resolved {};
    if (ec || ::stat(target.c_str(), &resolved) != 0 || !S_ISREG(resolved.st_mode)) return file;
    return target;
}

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& file) {
    target_ = atomic_write_target(file);
    temp_ = (target_.parent_path() / ("." + target_.filename().string() + ".XXXXXX"));
    fd_ = mkstemp(temp_.data());
    if (fd_ < 0) {
        failed_ = true;
        return;
    }
    struct stat st {};
    fchmod(fd_, ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ < 0) return;
    close(fd_);
    ::unlink(temp_.c_str());
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (failed_) return;
    failed_ = !write_all(fd_, bytes);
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
    bool ok = !failed_ && fsync(fd_) == 0;
    ok = (close(fd_) == 0) && ok;
    fd_ = -1;
    if (ok && ::rename(temp_.c_str(), target_.c_str()) == 0) {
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

bool write_file_atomically(const std::filesystem::path& file, std::string_view bytes) {
    AtomicFileWriter writer(file);
    writer.write(bytes);
    return writer.commit();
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
    fd_ = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    while (flock(fd_, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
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
