// A regular file read line by line through a fixed buffer, at offsets of its own, so that the
// same file can be read again from its start without reopening it and without holding it whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace platform::files {
namespace {

constexpr std::size_t kChunkBytes = 64u << 10;

}  // namespace

LineFile::LineFile(int fd, std::uintmax_t size, const time::LocalTime& modified)
    : fd_(fd), size_(size), modified_(modified) {}

LineFile::LineFile(LineFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      modified_(other.modified_),
      failure_(std::move(other.failure_)) {}

LineFile& LineFile::operator=(LineFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        modified_ = other.modified_;
        failure_ = std::move(other.failure_);
    }
    return *this;
}

LineFile::~LineFile() {
    if (fd_ >= 0) close(fd_);
}

bool LineFile::each_line(const std::function<void(std::string_view, bool)>& line,
                         std::size_t longest) {
    std::vector<char> chunk(kChunkBytes);
    std::string partial;  // the start of a line the last chunk cut, at most `longest` bytes
    bool whole = true;    // false once `partial` lost bytes beyond `longest`
    auto keep = [&](std::string_view piece) {
        std::size_t room = longest - std::min(longest, partial.size());
        if (piece.size() > room) whole = false;
        partial.append(piece.substr(0, room));
    };
    std::uintmax_t at = 0;
    while (at < size_) {
        std::size_t want =
            static_cast<std::size_t>(std::min<std::uintmax_t>(chunk.size(), size_ - at));
        ssize_t got = ::pread(fd_, chunk.data(), want, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            failure_ = std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        if (got == 0) {
            failure_ = "was cut while it was read";
            return false;
        }
        at += static_cast<std::uintmax_t>(got);
        std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
        for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos;) {
            if (partial.empty() && whole && end <= longest) {
                line(bytes.substr(0, end), true);
            } else {
                keep(bytes.substr(0, end));
                line(partial, whole);
                partial.clear();
                whole = true;
            }
            bytes.remove_prefix(end + 1);
        }
        keep(bytes);
    }
    if (!partial.empty() || !whole) line(partial, whole);
    return true;
}

OpenedLines open_host_lines(const std::filesystem::path& file) {
    // Not blocking: opening a pipe nobody writes to would otherwise wait for a writer.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {std::nullopt, std::string("cannot be read: ") + std::strerror(errno)};
    struct stat st {};
    std::string refusal;
    if (fstat(fd, &st) != 0)
        refusal = std::string("cannot be read: ") + std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        refusal = "is a folder, not a file";
    else if (!S_ISREG(st.st_mode))
        refusal = "is not a regular file";
    if (!refusal.empty()) {
        close(fd);
        return {std::nullopt, refusal};
    }
    auto modified =
        time::local_time_at(st.st_mtim.tv_sec, static_cast<int>(st.st_mtim.tv_nsec / 1000000));
    OpenedLines opened;
    opened.file.emplace(LineFile(fd, static_cast<std::uintmax_t>(st.st_size), modified));
    return opened;
}

}  // namespace platform::files
