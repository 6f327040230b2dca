#include "posix/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform::posix {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kPrivateDir = 0700;

// 0700 whatever the umask took away; a folder that is not ours to change stays as it is.
void make_private(int dir_fd) {
    struct stat st {};
    if (fstat(dir_fd, &st) == 0 && (st.st_mode & 07777) != kPrivateDir) fchmod(dir_fd, kPrivateDir);
}

bool tighten(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    make_private(fd);
    ::close(fd);
    return true;
}

}  // namespace

bool create_private_dirs(const fs::path& dir, std::error_code& ec) {
    ec.clear();
    // The missing folders, nearest the root first.
    std::vector<fs::path> missing;
    for (fs::path at = dir.lexically_normal(); !at.empty();) {
        if (!at.has_filename()) at = at.parent_path();  // "a/b/" names "a/b"
        struct stat st {};
        if (::stat(at.c_str(), &st) == 0) break;
        missing.push_back(at);
        fs::path up = at.parent_path();
        if (up == at) break;
        at = up;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), kPrivateDir) != 0 && errno != EEXIST) {
            ec.assign(errno, std::generic_category());
            return false;
        }
        tighten(*it);  // the umask may have taken the owner's bits too
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

void tighten_private_dirs(const fs::path& dir) {
    // The named folder may be reached through a link the user made: it is the user's path.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    make_private(fd);
    ::close(fd);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (!it->is_directory(kind) || it->is_symlink(kind)) continue;
        if (!tighten(it->path())) it.disable_recursion_pending();  // a link put there meanwhile
    }
}

int open_private_file(const fs::path& file, int flags) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != ELOOP || !(flags & O_CREAT)) return fd;
        // A link where a file of the machine belongs: the link goes, the file takes its place.
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) return -1;
    }
    errno = ELOOP;
    return -1;
}

}  // namespace platform::posix
