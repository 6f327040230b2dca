// lpt: what the data logger on the parallel ports shows, one received byte a line: when it
// arrived, the port, the value in decimal and hex, and the character when it is printable.
// --follow goes on until the time is up, a signal asks to stop, the machine is powered off or
// the reader goes away.
#include <csignal>
#include <cstdio>
#include <fstream>

#include "platform/console.h"
#include "platform/sim/lpt_capture.h"
#include "platform/sim/machine.h"
#include "platform/time.h"
#include "power_watch.h"
#include "verbs.h"

namespace kelvo_sim {
namespace {

volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) {
    g_stop = 1;
}

// "2026-12-18 17:21:29.123  0x378  65  0x41 'A'"
void print_byte(const platform::sim::LptByte& b) {
    std::string when = b.time;
    if (when.size() > 10) when[10] = ' ';
    char shown[8] = "";
    if (b.value >= 0x20 && b.value < 0x7F) std::snprintf(shown, sizeof shown, " '%c'", b.value);
    std::printf("%s  0x%x  %3u  0x%02x%s\n", when.c_str(), b.port, b.value, b.value, shown);
}

// Prints the whole lines past `offset` and moves it past them; a capture started anew (the
// machine booted again) is read from its start. False once standard output can take no more.
bool print_new(const std::filesystem::path& file, std::uintmax_t& offset) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) return !platform::console::standard_output_gone();
    if (size < offset) offset = 0;
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof()) break;  // no newline yet: the line is still being written
        offset += line.size() + 1;
        if (auto b = platform::sim::parse_lpt_line(line)) print_byte(*b);
    }
    return std::fflush(stdout) == 0 && !platform::console::standard_output_gone();
}

}  // namespace

int lpt(const std::filesystem::path& machine, bool follow, std::optional<double> seconds) {
    if (!platform::sim::is_booted(machine))
        return fail("no machine in " + machine.string() + " (boot it first)");
    auto file = platform::sim::lpt_capture_file(machine);
    std::uintmax_t offset = 0;
    print_new(file, offset);
    if (!follow) return 0;
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    auto start = platform::time::tick_count_ms();
    auto limit = seconds ? static_cast<std::uint64_t>(*seconds * 1000) : 0;
    PowerWatch power(machine);
    while (!g_stop && !(seconds && platform::time::tick_count_ms() - start >= limit) &&
           !power.powered_off()) {
        platform::time::sleep_ms(50);
        if (!print_new(file, offset)) return 0;  // its reader went away
    }
    print_new(file, offset);  // what arrived before the end
    return 0;
}

}  // namespace kelvo_sim
