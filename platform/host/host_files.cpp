#include "host/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "host/text_fields.h"

namespace platform::host {
namespace {

constexpr std::size_t kMostTextBytes = 1u << 20;  // /proc/cpuinfo of a few hundred processors

// Reads until the end or the limit; -1 on an error.
ssize_t read_whole(int fd, std::string& out) {
    std::size_t used = 0;
    out.resize(4096);
    for (;;) {
        if (used == out.size()) {
            if (out.size() >= kMostTextBytes) break;
            out.resize(std::min(out.size() * 2, kMostTextBytes));
        }
        ssize_t got = ::pread(fd, out.data() + used, out.size() - used, static_cast<off_t>(used));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    out.resize(used);
    return static_cast<ssize_t>(used);
}

std::string_view first_line(std::string_view text) {
    return trimmed(text.substr(0, text.find('\n')));
}

}  // namespace

HostFiles::HostFiles(std::filesystem::path root) : root_(std::move(root)) {}

HostFiles::~HostFiles() {
    for (auto& [name, e] : entries_)
        if (e.fd >= 0) ::close(e.fd);
}

std::filesystem::path HostFiles::path(std::string_view relative) const {
    return root_ / std::filesystem::path(relative);
}

HostFiles::Entry HostFiles::entry(std::string_view relative) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::string(relative));
    if (it != entries_.end()) return it->second;
    Entry e;
    // Not blocking: a fixture's stray pipe must not hold a poll.
    e.fd = ::open(path(relative).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (e.fd < 0) e.error = errno;
    struct stat st {};
    if (e.fd >= 0 && ::fstat(e.fd, &st) == 0) e.character_device = S_ISCHR(st.st_mode);
    entries_.emplace(std::string(relative), e);
    return e;
}

std::optional<std::string> HostFiles::text(std::string_view relative) {
    Entry e = entry(relative);
    if (e.fd < 0) return std::nullopt;
    std::string out;
    if (read_whole(e.fd, out) < 0) return std::nullopt;
    return out;
}

std::optional<std::string> HostFiles::line(std::string_view relative) {
    auto whole = text(relative);
    if (!whole) return std::nullopt;
    return std::string(first_line(*whole));
}

std::optional<std::int64_t> HostFiles::integer(std::string_view relative) {
    auto whole = text(relative);
    if (!whole) return std::nullopt;
    return parse_integer(*whole);
}

std::optional<std::string> HostFiles::text_once(std::string_view relative) const {
    const int fd = ::open(path(relative).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::string out;
    const bool read = read_whole(fd, out) >= 0;
    ::close(fd);
    if (!read) return std::nullopt;
    return out;
}

std::optional<std::string> HostFiles::line_once(std::string_view relative) const {
    auto whole = text_once(relative);
    if (!whole) return std::nullopt;
    return std::string(first_line(*whole));
}

std::optional<std::int64_t> HostFiles::integer_once(std::string_view relative) const {
    auto whole = text_once(relative);
    if (!whole) return std::nullopt;
    return parse_integer(*whole);
}

bool HostFiles::read_at(std::string_view relative, std::uint64_t offset,
                        std::span<std::byte> bytes) {
    Entry e = entry(relative);
    if (e.fd < 0) return false;
    for (;;) {
        ssize_t got = ::pread(e.fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        return got == static_cast<ssize_t>(bytes.size());
    }
}

bool HostFiles::is_character_device(std::string_view relative) {
    return entry(relative).character_device;
}

std::string HostFiles::open_error(std::string_view relative) {
    Entry e = entry(relative);
    return e.fd >= 0 ? std::string() : std::string(std::strerror(e.error));
}

bool HostFiles::exists(std::string_view relative) const {
    std::error_code ec;
    return std::filesystem::exists(path(relative), ec);
}

std::optional<std::string> HostFiles::link_name(std::string_view relative) const {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(path(relative), ec);
    if (ec) return std::nullopt;
    target = target.lexically_normal();
    if (!target.has_filename()) target = target.parent_path();  // "../cooling_device3/"
    return target.filename().string();
}

std::vector<std::string> HostFiles::names(std::string_view relative) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path(relative), ec), end; !ec && it != end;
         it.increment(ec))
        out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::size_t HostFiles::open_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return e.second.fd >= 0; }));
}

}  // namespace platform::host
