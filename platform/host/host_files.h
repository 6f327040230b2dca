// The kernel's files under a root folder ("/" in use, a fixture tree in tests), each opened
// once and read with pread from its start: a sysfs attribute shows its value afresh at each
// read from offset 0, so a poll costs one system call per value and no path lookups.
// Nothing is written through this: the one register ever written has its own path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::host {

class HostFiles {
public:
    explicit HostFiles(std::filesystem::path root);
    HostFiles(const HostFiles&) = delete;
    HostFiles& operator=(const HostFiles&) = delete;
    ~HostFiles();

    const std::filesystem::path& root() const { return root_; }
    // The host path of a kernel path given without its leading "/" ("sys/class/hwmon").
    std::filesystem::path path(std::string_view relative) const;

    // The whole file (at most 1 MiB); nullopt when it is missing or cannot be read.
    std::optional<std::string> text(std::string_view relative);
    // The file's first line without surrounding blanks.
    std::optional<std::string> line(std::string_view relative);
    // The file's decimal number.
    std::optional<std::int64_t> integer(std::string_view relative);
    // The same, read once and closed: what is found at start and never polled (names, labels,
    // limits, topology), so that only the polled files stay open.
    std::optional<std::string> text_once(std::string_view relative) const;
    std::optional<std::string> line_once(std::string_view relative) const;
    std::optional<std::int64_t> integer_once(std::string_view relative) const;
    // Exactly bytes.size() bytes at offset (a register of the MSR device); false otherwise.
    bool read_at(std::string_view relative, std::uint64_t offset, std::span<std::byte> bytes);
    // Whether the file is a character device (the kernel's MSR device) rather than a file
    // standing in for one; false when it does not open.
    bool is_character_device(std::string_view relative);
    // Why the last open of the file failed ("" when it is open).
    std::string open_error(std::string_view relative);

    bool exists(std::string_view relative) const;
    // The last name of the path a symbolic link points to ("cooling_device3" of a zone's
    // "cdev0"); nullopt when it is no link.
    std::optional<std::string> link_name(std::string_view relative) const;
    // The names in a folder, sorted; none when it is missing.
    std::vector<std::string> names(std::string_view relative) const;
    // How many files are held open.
    std::size_t open_count() const;

private:
    struct Entry {
        int fd = -1;
        int error = 0;
        bool character_device = false;
    };
    Entry entry(std::string_view relative);

    std::filesystem::path root_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;  // a missing file stays missing
};

}  // namespace platform::host
