// The fixture of the end-to-end tests: a fresh machine per test, the real kelvo started on it
// off screen, and kelvo-sim to drive and read it from outside as a user's script would.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cpu.h"
#include "platform/services.h"
#include "platform/ui/dialog.h"
#include "res/resource_ids.h"
#include "support/host_drive.h"
#include "support/process_start.h"
#include "support/program.h"
#include "support/run_program.h"
#include "support/until.h"

namespace kelvo_e2e {

using kelvo_test::Program;
using kelvo_test::RunResult;
using platform::ui::kIdCancel;
using platform::ui::kIdOk;

// A window's or control's id as `kelvo-sim ui` takes it.
inline std::string Id(int id) {
    return std::to_string(id);
}

// The Workload Test Preferences' level box of row `row` (0: TDP%) and column `column` (0: Core 0,
// 1: Core 1, 2: Dual Core).
inline int LevelBox(int row, int column) {
    return IDC_LEVEL_FIRST + 3 * row + column;
}

inline const std::string kSettingsKey = "HKCU\\Software\\Orvan\\Kelvo";

// Polls `done` until it holds or `timeout_ms` pass: the real programs get more patience than
// the component tests in this process.
inline bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 20000) {
    return kelvo_test::Until(done, timeout_ms);
}

// The pid of the workload `kelvo-sim status` shows on processor `cpu`, 0 for none.
inline std::uint32_t WorkloadPid(const std::string& status, int cpu) {
    std::string marker = "cpu " + std::to_string(cpu) + " now:";
    auto line = status.find(marker);
    if (line == std::string::npos) return 0;
    auto end = status.find('\n', line);
    auto at = status.find("workload ", line);
    if (at == std::string::npos || at > end) return 0;
    return static_cast<std::uint32_t>(std::stoul(status.substr(at + 9)));
}

// The lines of a file, each without its CR LF; a last line without one is returned as it is.
inline std::vector<std::string> CrLfLines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {}), line;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        auto end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 2;
        if (end == std::string::npos) lines.back() += "<no line end>";
    }
    return lines;
}

inline std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) c == ',' ? out.emplace_back() : (out.back() += c, out.back());
    for (auto& f : out) f.erase(0, f.find_first_not_of(' '));
    return out;
}

// Output split at newlines, without them.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

using kelvo_test::RunningStartTime;

class KelvoE2e : public ::testing::Test {
protected:
    RunResult Sim(const std::vector<std::string>& args) {
        return kelvo_test::run_kelvo_sim(KELVO_SIM_PATH, args, machine_.dir());
    }
    // Runs kelvo-cli to its end on the test's machine, in a terminal speaking `locale`.
    RunResult Cli(const std::vector<std::string>& args, const std::string& locale = "C.UTF-8") {
        std::string command =
            "env KELVO_MACHINE=" + kelvo_test::shell_quote(machine_.dir().string()) +
            " LC_ALL=" + locale + " " + kelvo_test::shell_quote(KELVO_CLI_PATH);
        for (const auto& a : args) command += " " + kelvo_test::shell_quote(a);
        return kelvo_test::run_command(command);
    }
    // kelvo-cli started in the background on the test's machine, its output to `out`.
    std::unique_ptr<Program> StartCli(const std::vector<std::string>& args,
                                      const std::filesystem::path& out) {
        return std::make_unique<Program>(
            KELVO_CLI_PATH,
            std::vector<std::string>{"KELVO_MACHINE=" + machine_.dir().string(), "LC_ALL=C.UTF-8"},
            args, out.string());
    }
    std::unique_ptr<Program> StartKelvo() {
        return std::make_unique<Program>(
            KELVO_PATH, std::vector<std::string>{"KELVO_MACHINE=" + machine_.dir().string(),
                                                 "QT_QPA_PLATFORM=offscreen"});
    }
    // Waits until the pane shows `text` (the start-up has finished by then).
    bool WaitFor(const std::string& text) {
        return WaitUntil([&] {
            return Sim({"ui", "items", Id(IDD_MAIN), Id(IDC_RESULTS)}).out.find(text) !=
                   std::string::npos;
        });
    }
    std::string Windows() { return Sim({"ui", "list"}).out; }
    // The message box that comes up, as `ui box` prints it.
    std::string WaitForBox() {
        RunResult box = Sim({"ui", "box", "--timeout", "10"});
        return box.exit_code == 0 ? box.out : "";
    }
    void ExpectNoServiceLeft() {
        platform::sim::select_machine(machine_.dir());
        EXPECT_TRUE(platform::services::list_services().empty());
    }

    // A control's text without the newline `ui text` ends it with.
    std::string Text(int window, int control) {
        std::string out = Sim({"ui", "text", Id(window), Id(control)}).out;
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // One "key: value" line of `ui state WINDOW CONTROL`: kind, text, enabled, visible,
    // checked, selection, count.
    std::string State(int window, int control, const std::string& key) {
        std::string out = Sim({"ui", "state", Id(window), Id(control)}).out;
        auto at = out.find(key + ": ");
        if (at == std::string::npos) return "<no " + key + ">";
        at += key.size() + 2;
        return out.substr(at, out.find('\n', at) - at);
    }
    std::vector<std::string> PaneLines() {
        return Lines(Sim({"ui", "items", Id(IDD_MAIN), Id(IDC_RESULTS)}).out);
    }
    // Waits until the window `window` (its template's id) is listed, or is gone.
    bool WaitForWindow(int window) {
        return WaitUntil([&] { return Sim({"ui", "state", Id(window)}).exit_code == 0; });
    }
    bool WaitForWindowGone(int window) {
        return WaitUntil([&] { return Sim({"ui", "state", Id(window)}).exit_code != 0; });
    }

    // Boots the machine from a profile written here: `toml` is its text.
    bool BootProfile(const std::string& toml) {
        auto profile =
            machine_.dir().parent_path() / (machine_.dir().filename().string() + "-profile.toml");
        std::ofstream(profile) << toml;
        bool booted = Sim({"boot", "--profile", profile.string()}).exit_code == 0;
        std::filesystem::remove(profile);
        return booted;
    }
    bool SetDword(const std::string& name, const std::string& value) {
        return Sim({"reg", "add", kSettingsKey, name, "REG_DWORD", value}).exit_code == 0;
    }
    bool SetText(const std::string& name, const std::string& value) {
        return Sim({"reg", "add", kSettingsKey, name, "REG_SZ", value}).exit_code == 0;
    }

    // File > Exit, and the exit status it ends with.
    std::optional<int> ExitKelvo(Program& kelvo) {
        if (Sim({"ui", "command", Id(IDD_MAIN), Id(ID_FILE_EXIT)}).exit_code != 0)
            return std::nullopt;
        return kelvo.wait(20000);
    }

    // The processes of the machine's records (kelvo and the workloads it starts set an
    // affinity) that still run.
    std::vector<std::uint32_t> RunningRecordedProcesses() {
        return platform::cpu::processes_with_affinity();
    }

    // What every test ends with: no workload on any processor, no service registered, no
    // window, and no process of ours left, neither those recorded on the machine nor `pids`.
    void ExpectNothingLeftRunning(const std::vector<std::uint32_t>& pids = {}) {
        auto status = Sim({"status"}).out;
        EXPECT_EQ(status.find(", workload "), std::string::npos) << status;
        ExpectNoServiceLeft();
        EXPECT_EQ(Windows(), "");
        bool ended = WaitUntil([&] { return RunningRecordedProcesses().empty(); }, 5000);
        EXPECT_TRUE(ended) << "still running: " << RunningRecordedProcesses().size()
                           << " recorded processes";
        for (auto pid : pids)
            EXPECT_TRUE(WaitUntil([&] { return RunningStartTime(pid) == 0; }, 5000))
                << "process " << pid << " runs";
    }

    kelvo_test::TempMachine machine_;
};

// A notebook whose cooling barely copes even at idle, its model twenty times faster than the
// clock: a workload heats a core to the Thermal Monitor within seconds.
inline const char* kHotDualCoreProfile =
    "[processor]\ncount = 2\nbrand = \"Orvan(R) Obrin(TM) Duo CPU K2000 @ 2.00GHz\"\n"
    "[thermal]\nambient_c = 35.0\nr_c_per_w = 30.0\nc_j_per_c = 0.5\nacceleration = 20.0\n"
    "sink_c_per_w = 0.0\ndynamic_w = 14.0\n";

// The default notebook's two ACPI thermal zones, for profiles written here: a profile has the
// zones it lists.
inline const char* kNotebookZones =
    "[[thermal_zone]]\nname = \"\\\\_TZ.THRM\"\nambient_c = 30.0\npassive_c = 90.0\ncritical_c = 100.0\n"
    "[[thermal_zone]]\nname = \"\\\\_TZ.THR2\"\nambient_c = 30.0\npassive_c = 88.0\ncritical_c = 98.0\n";

}  // namespace kelvo_e2e
