// The machine-wide window registry: one small file per shown window in the machine's windows
// folder, named "<pid>-<serial>" and replaced whole on every change. A process that ends
// without withdrawing its windows leaves files behind; whoever lists the windows next removes
// those whose process is gone (a reused pid is told apart by the process's start time).
#include "platform/ui/window_registry.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/machine_dirs.h"
#include "platform/ui/dialog.h"
#include "platform/ui/front_end.h"
#include "posix/atomic_file.h"
#include "posix/private_files.h"
#include "ui/ui_protocol.h"

namespace platform::ui {
namespace {

namespace fs = std::filesystem;

struct LocalWindow {
    const Dialog* dialog = nullptr;
    fs::path file;
    std::uint64_t sequence = 0;
};

// The shown dialogs of this process. Never destroyed: dialogs of static storage withdraw while
// the process exits, and the ui server thread may still look them up then.
struct Registry {
    std::mutex mutex;
    std::map<std::uint64_t, LocalWindow> windows;
};

Registry& registry() {
    static Registry* const r = [] {
        auto* fresh = new Registry;
        // A forked child owns none of its parent's windows, and must not find the lock taken
        // by a thread that does not exist in it.
        pthread_atfork([] { registry().mutex.lock(); }, [] { registry().mutex.unlock(); },
                       [] {
                           registry().windows.clear();
                           registry().mutex.unlock();
                       });
        return fresh;
    }();
    return *r;
}

// The system-wide monotonic clock: one order for the windows of every process of the host.
std::uint64_t monotonic_ns() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

std::string hex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    return out;
}

std::optional<std::string> unhex(std::string_view text) {
    if (text.size() % 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = protocol::hex_digit(text[i]), low = protocol::hex_digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

template <class T>
bool parse_number(std::string_view text, T& value) {
    auto number = protocol::to_number<T>(text);
    if (number) value = *number;
    return number.has_value();
}

bool is_alive(const protocol::WindowRecord& record) {
    bool unknown = false;
    auto start = protocol::process_start_time(record.info.pid, &unknown);
    if (unknown) return true;  // cannot tell: better list a window than lose it
    return start && *start == record.start_time;
}

}  // namespace

namespace protocol {

fs::path windows_dir(const fs::path& machine) {
    return machine / "windows";
}

// "key value" lines; the title as hex digits, so that its bytes come back exactly.
std::string encode_window_record(const WindowRecord& record) {
    const WindowInfo& w = record.info;
    return "kelvo-window 1\npid " + std::to_string(w.pid) + "\nstart " +
           std::to_string(record.start_time) + "\nserial " + std::to_string(w.serial) +
           "\nsequence " + std::to_string(record.sequence) + "\ntemplate " +
           std::to_string(w.template_id) + "\nminimized " + (w.minimized ? "1" : "0") + "\ntitle " +
           hex(w.title) + "\n";
}

std::optional<WindowRecord> decode_window_record(std::string_view bytes) {
    WindowRecord record;
    WindowInfo& w = record.info;
    unsigned seen = 0;  // one bit per key
    bool versioned = false;
    while (!bytes.empty()) {
        auto end = std::min(bytes.find('\n'), bytes.size());
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
        auto space = line.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        std::string_view key = line.substr(0, space), value = line.substr(space + 1);
        bool ok = true;
        if (key == "kelvo-window") {
            versioned = value == "1";
        } else if (key == "pid") {
            ok = parse_number(value, w.pid);
            seen |= 1;
        } else if (key == "start") {
            ok = parse_number(value, record.start_time);
            seen |= 2;
        } else if (key == "serial") {
            ok = parse_number(value, w.serial);
            seen |= 4;
        } else if (key == "sequence") {
            ok = parse_number(value, record.sequence);
            seen |= 8;
        } else if (key == "template") {
            ok = parse_number(value, w.template_id);
            seen |= 16;
        } else if (key == "minimized") {
            ok = value == "0" || value == "1";
            w.minimized = value == "1";
            seen |= 32;
        } else if (key == "title") {
            auto title = unhex(value);
            ok = title.has_value();
            if (title) w.title = std::move(*title);
            seen |= 64;
        }  // keys of a later version are skipped
        if (!ok) return std::nullopt;
    }
    if (!versioned || seen != 127) return std::nullopt;
    w.id = std::to_string(w.pid) + "-" + std::to_string(w.serial);
    return record;
}

std::optional<std::uint64_t> process_start_time(std::uint32_t pid, bool* unknown) {
    if (unknown) *unknown = false;
    auto cannot_tell = [&]() -> std::optional<std::uint64_t> {
        if (unknown) *unknown = true;
        return std::nullopt;
    };
    if (pid == 0) return std::nullopt;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%u/stat", pid);
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ESRCH ? std::nullopt : cannot_tell();
    char buffer[1024];  // reaches well past field 22
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR) n = ::read(fd, buffer, sizeof buffer);
    int read_error = errno;
    ::close(fd);
    if (n < 0) return read_error == ESRCH ? std::nullopt : cannot_tell();

    // "pid (comm) state ppid ...": the command may hold spaces and parentheses.
    std::string_view text(buffer, static_cast<std::size_t>(n));
    auto paren = text.rfind(')');
    if (paren == std::string_view::npos) return cannot_tell();
    text.remove_prefix(paren + 1);
    std::array<std::string_view, 20> fields{};  // fields 3 (state) to 22 (start time)
    for (auto& field : fields) {
        auto start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) return cannot_tell();
        text.remove_prefix(start);
        auto end = std::min(text.find(' '), text.size());
        field = text.substr(0, end);
        text.remove_prefix(end);
    }
    if (fields[0] == "Z" || fields[0] == "X") return std::nullopt;  // ended, not yet reaped
    std::uint64_t start_time = 0;
    if (!parse_number(fields[19], start_time)) return cannot_tell();
    return start_time;
}

bool with_local_dialog(std::uint64_t serial, const std::function<void(Dialog&)>& read) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(serial);
    if (it == r.windows.end()) return false;
    // Published dialogs are never const objects; the registry only keeps them as it got them.
    read(const_cast<Dialog&>(*it->second.dialog));
    return true;
}

}  // namespace protocol

void publish_window(const Dialog& dialog) {
    fs::path machine = base::machine_dir();
    std::error_code ec;
    if (!fs::is_directory(machine, ec)) return;  // no machine: nobody could look
    auto start = protocol::process_start_time(static_cast<std::uint32_t>(getpid()));
    if (!start) return;

    Registry& r = registry();
    // Held across reading the dialog and writing its file: the last file written always shows
    // the dialog's latest state, whichever threads change it.
    std::lock_guard lock(r.mutex);
    auto [it, fresh] = r.windows.try_emplace(dialog.serial());
    LocalWindow& local = it->second;
    if (fresh) {
        fs::path dir = protocol::windows_dir(machine);
        posix::create_private_dirs(dir, ec);
        local = {&dialog, dir / (std::to_string(getpid()) + "-" + std::to_string(dialog.serial())),
                 monotonic_ns()};
    }
    protocol::WindowRecord record;
    record.info = {{},
                   static_cast<std::uint32_t>(getpid()),
                   dialog.serial(),
                   dialog.template_id(),
                   dialog.title(),
                   dialog.minimized()};
    record.start_time = *start;
    record.sequence = local.sequence;
    posix::write_file_atomically(local.file, protocol::encode_window_record(record));
}

void withdraw_window(const Dialog& dialog) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(dialog.serial());
    if (it == r.windows.end() || it->second.dialog != &dialog) return;
    std::error_code ec;
    fs::remove(it->second.file, ec);
    r.windows.erase(it);
}

std::vector<WindowInfo> list_windows() {
    fs::path dir = protocol::windows_dir(base::machine_dir());
    std::vector<protocol::WindowRecord> records;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.starts_with(".")) continue;  // a file being written
        std::string bytes;
        if (!posix::read_file(it->path(), bytes)) continue;  // withdrawn meanwhile
        auto record = protocol::decode_window_record(bytes);
        if (!record) continue;
        if (!is_alive(*record)) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
            continue;
        }
        records.push_back(std::move(*record));
    }
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return std::tie(a.sequence, a.info.pid, a.info.serial) <
               std::tie(b.sequence, b.info.pid, b.info.serial);
    });
    std::vector<WindowInfo> windows;
    for (auto& record : records) windows.push_back(std::move(record.info));
    return windows;
}

Dialog* find_local_dialog(std::uint64_t serial) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(serial);
    return it == r.windows.end() ? nullptr : const_cast<Dialog*>(it->second.dialog);
}

bool restore_and_retitle(const WindowInfo& window, const std::string& title) {
    auto act = [title](Dialog& d) {
        d.show_window(ShowCommand::Restore);
        d.set_foreground();
        d.set_title(title);
    };
    if (window.pid == static_cast<std::uint32_t>(getpid()) && find_local_dialog(window.serial))
        return protocol::post_to_dialog(window.serial, act);
    auto reply = protocol::call(window.pid, {"retitle", std::to_string(window.serial), title});
    return reply && reply->ok;
}

}  // namespace platform::ui
