#include "platform/sim/lpt_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>

#include "platform/sim/machine.h"
#include "platform/time.h"
#include "posix/atomic_file.h"
#include "posix/private_files.h"

namespace platform::sim {
namespace {

// "YYYY-MM-DDTHH:MM:SS.mmm"
bool is_stamp(std::string_view t) {
    if (t.size() != 23) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char expected = i == 4 || i == 7     ? '-'
                        : i == 10            ? 'T'
                        : i == 13 || i == 16 ? ':'
                        : i == 19            ? '.'
                                             : '0';
        if (expected == '0' ? (t[i] < '0' || t[i] > '9') : t[i] != expected) return false;
    }
    return true;
}

template <class T>
bool whole_number(std::string_view text, int base, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::filesystem::path lpt_capture_file(const std::filesystem::path& machine) {
    return machine / "lpt" / "capture.log";
}

std::optional<LptByte> parse_lpt_line(std::string_view line) {
    auto first = line.find(' ');
    auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::string_view stamp = line.substr(0, first),
                     port = line.substr(first + 1, second - first - 1),
                     value = line.substr(second + 1);
    LptByte b;
    unsigned number = 0;
    if (!is_stamp(stamp) || !port.starts_with("0x") || !whole_number(port.substr(2), 16, b.port) ||
        !whole_number(value, 10, number) || number > 255)
        return std::nullopt;
    b.time = stamp;
    b.value = static_cast<std::uint8_t>(number);
    return b;
}

std::string lpt_line(const LptByte& b) {
    char line[64];
    std::snprintf(line, sizeof line, "%s 0x%x %u\n", b.time.c_str(), b.port, b.value);
    return line;
}

std::vector<LptByte> lpt_capture() {
    std::vector<LptByte> out;
    std::string text;
    if (!posix::read_file(lpt_capture_file(machine_dir()), text)) return out;
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string::npos) break;  // a line still being written
        if (auto b = parse_lpt_line(std::string_view(text).substr(at, end - at))) out.push_back(*b);
        at = end + 1;
    }
    return out;
}

void capture_lpt_byte(std::uint32_t port, std::uint8_t value) {
    auto file = lpt_capture_file(machine_dir());
    std::error_code ec;
    posix::create_private_dirs(file.parent_path(), ec);
    auto now = time::local_time();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", now.year, now.month,
                  now.day, now.hour, now.minute, now.second, now.milliseconds);
    std::string line = lpt_line({stamp, port, value});
    int fd = posix::open_private_file(file, O_WRONLY | O_CREAT | O_APPEND);
    if (fd < 0) return;
    ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
}

}  // namespace platform::sim
