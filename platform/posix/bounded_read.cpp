// Whole-file reads with a size limit: only a regular file is read, and never past the limit,
// so a device such as /dev/zero, a pipe or a file that grows while it is read cannot make a
// reader take memory without end or wait for ever.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace platform::files {
namespace {

std::string size_words(std::uintmax_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

FileBytes refused(std::string why) {
    return {std::nullopt, std::move(why)};
}

FileBytes unreadable(int error) {
    return refused(std::string("cannot be read: ") + std::strerror(error));
}

// Closes the descriptor on every way out.
struct OpenFile {
    int fd;
    ~OpenFile() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

FileBytes read_host_file(const std::filesystem::path& file, std::uintmax_t max_bytes) {
    // Not blocking: opening a pipe nobody writes to would otherwise wait for a writer.
    OpenFile in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (in.fd < 0) return unreadable(errno);
    struct stat st {};
    if (fstat(in.fd, &st) != 0) return unreadable(errno);
    if (S_ISDIR(st.st_mode)) return refused("is a folder, not a file");
    if (!S_ISREG(st.st_mode)) return refused("is not a regular file");
    const std::string larger = "is larger than " + size_words(max_bytes);
    if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return refused(larger);
    // Read to the end, one byte past the limit at most: a file that grew meanwhile shows.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (bytes.size() > max_bytes) break;
            bytes.resize(std::min<std::uintmax_t>(bytes.size() * 2, max_bytes + 1));
        }
        ssize_t got = ::read(in.fd, bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return unreadable(errno);
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    if (used > max_bytes) return refused(larger);
    bytes.resize(used);
    return {std::move(bytes), {}};
}

}  // namespace platform::files
