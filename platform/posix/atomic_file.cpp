/*
 * Replaces a file by filling a temporary sibling, flushing it and renaming it over the target, and
 * reads whole files back. Neither function takes a FileLock, so a caller whose read and rewrite
 * must be exclusive holds one around both.
 */
#include "posix/atomic_file.h"

#include <fcntl.h>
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

bool write_file_atomically(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code ec;
    // Symbolic links are resolved first, or the rename would replace the link and not the file it
    // points to.
    auto target = std::filesystem::weakly_canonical(file, ec);
    if (ec) target = file;
    // The temporary file shares the target's folder because rename cannot cross file systems.
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX"));
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    struct stat st {};
    fchmod(fd, ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    bool ok = write_all(fd, bytes) && fsync(fd) == 0;
    // The close comes first in the expression so that the descriptor is released even after a
    // failed write.
    ok = (close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0) {
        // Flushing the folder makes the rename itself durable; the new file is already in place,
        // so failure here is not reported.
        int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
        return true;
    }
    ::unlink(temp.c_str());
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

FileLock::FileLock(const std::filesystem::path& lock_file) {
    fd_ = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    while (flock(fd_, LOCK_EX) != 0) {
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
