// trace: the machine's debugger output as it arrives, one line per message, until the time is
// up, a signal asks to stop or the reader of its output goes away.
#include <algorithm>
#include <csignal>
#include <cstdio>

#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/debug_output.h"
#include "platform/time.h"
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

int trace(std::optional<double> seconds) {
    auto listener = platform::debug::Listener::start();
    if (!listener) return fail("cannot listen to the debugger output of the machine");
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    auto start = platform::time::tick_count_ms();
    auto limit = seconds ? static_cast<std::uint64_t>(*seconds * 1000) : 0;
    while (!g_stop) {
        auto elapsed = platform::time::tick_count_ms() - start;
        if (seconds && elapsed >= limit) break;
        auto wait = static_cast<std::uint32_t>(
            seconds ? std::min<std::uint64_t>(limit - elapsed, 200) : 200);
        auto line = listener->next(wait);
        if (line ? !print(line->text) : platform::console::standard_output_gone()) break;
    }
    return 0;
}

}  // namespace kelvo_sim
