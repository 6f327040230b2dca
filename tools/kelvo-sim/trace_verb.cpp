// trace: the machine's debugger output as it arrives, one line per message, until the time is
// up, a signal asks to stop, the machine is powered off or the reader of its output goes away; or,
// with --requests, the latest requests each driver of the machine served, one line each after its
// service's name.
#include <algorithm>
#include <csignal>
#include <cstdio>

#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/debug_output.h"
#include "platform/sim/request_log.h"
#include "platform/time.h"
#include "power_watch.h"
#include "verbs.h"

namespace kelvo_sim {
namespace {

volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) {
    g_stop = 1;
}

// False once standard output can take no more.
bool print(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::printf("%s\n", platform::cp1252_to_utf8(text).c_str());
    return std::fflush(stdout) == 0;
}

}  // namespace

int trace(const std::filesystem::path& machine, std::optional<double> seconds) {
    auto listener = platform::debug::Listener::start();
    if (!listener) return fail("cannot listen to the debugger output of the machine");
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    auto start = platform::time::tick_count_ms();
    auto limit = seconds ? static_cast<std::uint64_t>(*seconds * 1000) : 0;
    PowerWatch power(machine);
    while (!g_stop) {
        auto elapsed = platform::time::tick_count_ms() - start;
        if (seconds && elapsed >= limit) break;
        if (power.powered_off()) {
            // What the machine's programs said before it went off is still theirs to print.
            while (auto line = listener->next(0))
                if (!print(line->text)) break;
            break;
        }
        auto wait = static_cast<std::uint32_t>(
            seconds ? std::min<std::uint64_t>(limit - elapsed, 200) : 200);
        auto line = listener->next(wait);
        if (line ? !print(line->text) : platform::console::standard_output_gone()) break;
    }
    return 0;
}

int trace_requests() {
    for (const auto& log : platform::sim::request_logs()) {
        std::size_t at = 0;
        while (at < log.lines.size()) {
            std::size_t end = log.lines.find('\n', at);
            if (end == std::string::npos) end = log.lines.size();
            if (std::printf("%s %.*s\n", log.service.c_str(), static_cast<int>(end - at),
                            log.lines.data() + at) < 0)
                return 0;  // the reader went away
            at = end + 1;
        }
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace kelvo_sim
