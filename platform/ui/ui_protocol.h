// How the processes of a machine reach each other's windows: the window records kept in the
// machine's windows folder, and the line protocol spoken with a process's ui server (its
// requests from outside are platform/ui/remote.h).
//
// A line is fields separated by tabs and ended by a newline. Inside a field every byte below
// 0x20, 0x7F and '%' travel as %XX (two upper-case hex digits), so any Windows-1252 text,
// newlines and tabs included, crosses unchanged. A reply's first line is "ok" or "error", the
// number of row lines that follow, then its fields (for an error: the reason); each row is one
// more line of fields.
#pragma once

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/remote.h"
#include "platform/ui/window_registry.h"

namespace platform::ui {
class Dialog;
}

namespace platform::ui::protocol {

// ---- Fields and lines ----------------------------------------------------------------------

// A decimal field that is a number and nothing else.
template <class T>
std::optional<T> to_number(std::string_view text) {
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

inline std::string escape(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '%') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// nullopt for a '%' not followed by two hex digits, or a raw byte that must have been escaped.
inline std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return std::nullopt;
        if (c != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The fields as one line, newline included.
inline std::string join_line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += '\t';
        line += escape(fields[i]);
    }
    return line + '\n';
}

// A line without its newline back into fields; an empty line is no fields at all.
inline std::optional<std::vector<std::string>> split_line(std::string_view line) {
    std::vector<std::string> fields;
    if (line.empty()) return fields;
    for (;;) {
        auto tab = line.find('\t');
        auto field = unescape(line.substr(0, tab));
        if (!field) return std::nullopt;
        fields.push_back(std::move(*field));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

inline Reply ok_reply(std::vector<std::string> fields = {}) {
    return {true, std::move(fields), {}};
}
inline Reply error_reply(std::string reason) {
    return {false, {std::move(reason)}, {}};
}

inline std::string encode_reply(const Reply& reply) {
    std::vector<std::string> head{reply.ok ? "ok" : "error", std::to_string(reply.rows.size())};
    head.insert(head.end(), reply.fields.begin(), reply.fields.end());
    std::string out = join_line(head);
    for (const auto& row : reply.rows) out += join_line(row);
    return out;
}

// ---- Window records ------------------------------------------------------------------------

struct WindowRecord {
    WindowInfo info;
    std::uint64_t start_time = 0;  // of the owning process: tells a reused pid apart
    std::uint64_t sequence = 0;    // when the window was first shown: the machine-wide order
};

std::filesystem::path windows_dir(const std::filesystem::path& machine);
std::string encode_window_record(const WindowRecord& record);
std::optional<WindowRecord> decode_window_record(std::string_view bytes);

// Field 22 of /proc/<pid>/stat for a running process; nullopt for one that has ended (or is a
// zombie); `unknown` set when it cannot be told.
std::optional<std::uint64_t> process_start_time(std::uint32_t pid, bool* unknown = nullptr);

// Runs `read` on a shown dialog of this process while it cannot be destroyed; false when no
// such dialog is shown. `read` must not show, hide or retitle a dialog.
bool with_local_dialog(std::uint64_t serial, const std::function<void(Dialog&)>& read);

// ---- Requests ------------------------------------------------------------------------------

// The abstract socket name of a process's ui server on `machine`; empty when the machine's
// directory cannot be found.
std::string server_name(const std::filesystem::path& machine, std::uint32_t pid);

// Runs `act` on the GUI thread on the dialog `serial` of this process, if it is still shown
// then; false when there is no front-end to post to.
bool post_to_dialog(std::uint64_t serial, std::function<void(Dialog&)> act);

}  // namespace platform::ui::protocol
