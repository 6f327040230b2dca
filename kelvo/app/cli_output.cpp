#include "app/cli_output.h"

#include <cstdio>

#include "app/cli_json.h"
#include "platform/console.h"

namespace {

// Results lines end with line ends of their own at times; the console gives each one its own.
std::string ConsoleLine(std::string_view line) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

}  // namespace

CliOutput::CliOutput(bool json, std::function<void()> broken)
    : json_(json),
      broken_(std::move(broken)),
      status_shown_(!json && platform::console::standard_error_is_terminal()) {}

void CliOutput::ResultLine(std::string_view system_text) {
    {
        // The start-up report ends with the poll period, whatever the machine's processors
        // made it say before; a start-up refused before that is said on standard error.
        std::lock_guard lock(lock_);
        if (quiet_ && !started_up_) {
            started_up_ = system_text.starts_with("Polling Period: ");
            return;
        }
    }
    Write(json_ ? LineJson(system_text)
                : platform::console::terminal_text(ConsoleLine(system_text)));
}

void CliOutput::JsonLine(const std::string& line) {
    if (json_) Write(line);
}

void CliOutput::Note(std::string_view system_text) {
    if (!json_) Write(platform::console::terminal_text(system_text));
}

namespace {

void Redraw(const std::string& status) {
    std::fputs(("\r\x1b[K" + status).c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

void CliOutput::Status(std::string_view system_text) {
    if (!status_shown_) return;
    std::lock_guard lock(lock_);
    status_ = platform::console::terminal_text(system_text);
    Redraw(status_);
}

void CliOutput::Write(const std::string& line) {
    std::lock_guard lock(lock_);
    if (failed_) return;
    if (!status_.empty()) Redraw("");  // the results line goes where the status stood
    // Scripts read the lines as they come, also through a pipe.
    bool written = std::fputs((line + "\n").c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    if (!status_.empty()) Redraw(status_);
    if (written) return;
    failed_ = true;
    if (broken_) broken_();
}

void CliError(std::string_view system_text) {
    std::string line = "kelvo-cli: " + platform::console::terminal_text(system_text) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}
