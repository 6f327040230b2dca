#include "runs/monitor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/le_word.h"
#include "hw/processor_api.h"
#include "hw/processor_check.h"
#include "ospm/ospm_state.h"
#include "platform/debug_output.h"
#include "platform/power.h"
#include "platform/power_records.h"
#include "platform/thread.h"
#include "platform/time.h"
#include "res/resource_ids.h"
#include "runs/cpu_panels.h"
#include "runs/processor_reading.h"
#include "runs/runs_state.h"
#include "runs/sample_line.h"
#include "runs/workload_control.h"
#include "sensing/clock_modulation.h"
#include "sensing/data_log.h"
#include "sensing/digital_thermal_sensor.h"
#include "sensing/readings_feed.h"
#include "sensing/sensing_state.h"
#include "sensing/thermal_zones.h"
#include "sensing/throttle_controls.h"
#include "shared/app_state.h"
#include "shared/main_window.h"
#include "shared/results_pane.h"
#include "shared/run_guard.h"
#include "shared/settings.h"
#include "shared/text_format.h"

namespace {

namespace power = platform::power;

std::shared_ptr<RunGuard> g_Run;
std::unique_ptr<platform::Thread> g_MonitorThread;

void SetText(int id, const std::string& text) {
    if (g_MainDlg) g_MainDlg->set_text(id, text);
}

}  // namespace

namespace {

// What one poll has read so far: the log's row and the views' readings, filled by the steps and
// published once at its end.
struct MonitorPoll {
    explicit MonitorPoll(std::uint32_t processors)
        : count(processors), readings(NewReadings(processors)) {}
    std::uint32_t count;
    MonitorSample sample;
    Readings readings;
    std::array<ProcessorReading, MaxProcessors> read;
    std::optional<power::SystemPowerStatus> status;
    std::array<std::uint8_t, 32 * power::ProcessorPowerInformationSize> info{};
    std::uint32_t info_status = 0;
    bool zones_read = false;
};

// The time of the log's row: taken when the poll starts and again at each change it reports.
void StampSample(MonitorSample& sample) {
    auto t = platform::time::local_time();
    sample.hour = t.hour, sample.minute = t.minute, sample.second = t.second;
}

}  // namespace

struct MonitorPoller::State {
    std::shared_ptr<RunGuard> run;
    std::array<std::uint32_t, MaxProcessors> last_speed{};
    std::array<int, MaxProcessors> last_cstate{};
    std::array<std::optional<int>, MaxProcessors> last_dts{};
    std::optional<std::vector<std::optional<std::uint32_t>>> last_zone;  // only when read at set-up
    bool abort = false;

    void Append(const std::string& line) {
        run->Emit([&] { AppendResult(1, line); });
    }
    void StampAndReadPowerStatus(MonitorPoll& poll);
    void ReadIdleStates(MonitorPoll& poll);
    void ReportFrequencies(MonitorPoll& poll);
    void ReportIdleStates(const MonitorPoll& poll);
    void ReportZones(MonitorPoll& poll);
    void ReportDigitalTemperatures(MonitorPoll& poll);
    void ReportModulation(MonitorPoll& poll);
    void ReportThermalMonitors(MonitorPoll& poll);
    void Publish(MonitorPoll& poll);
};

MonitorPoller::MonitorPoller() : MonitorPoller(std::make_shared<RunGuard>()) {}
MonitorPoller::MonitorPoller(std::shared_ptr<RunGuard> run) : state_(std::make_unique<State>()) {
    state_->run = std::move(run);
}
MonitorPoller::~MonitorPoller() = default;
bool MonitorPoller::aborted() const {
    return state_->abort;
}

void MonitorPoller::SetUp() {
    const std::uint32_t count = ProcessorsInTables();
    State& st = *state_;
    RunGuard& run = *st.run;
    if (!power::get_system_power_status()) {
        st.Append("Error reading AC status - Aborting Test");
        st.abort = true;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        if (g_OsCode != 32) run.Emit([&] { ShowCState(0, static_cast<int>(i)); });
    for (std::uint32_t i = 0; i < count; ++i) st.last_speed[i] = GetProcessorFreq(i);
    if (ReadThermalZones()) {
        std::lock_guard lock(g_ThermalZonesLock);
        st.last_zone.emplace(ZonesPresent());
    } else {
        st.Append(Stamp("  No temperature reading"));
    }
    for (std::uint32_t i = 0; i < std::min(count, 2u); ++i)
        if (auto temp = DigitalTemperature(i)) st.last_dts[i] = temp;
    MarkThermalMonitors(run);
}

void MonitorPoller::Poll() {
    State& st = *state_;
    MonitorPoll poll(ProcessorsInTables());
    st.StampAndReadPowerStatus(poll);
    st.ReadIdleStates(poll);
    st.ReportFrequencies(poll);
    st.ReportIdleStates(poll);
    st.ReportZones(poll);
    st.ReportDigitalTemperatures(poll);
    st.ReportModulation(poll);
    st.ReportThermalMonitors(poll);
    st.Publish(poll);
}

void MonitorPoller::State::StampAndReadPowerStatus(MonitorPoll& poll) {
    StampSample(poll.sample);
    poll.status = power::get_system_power_status();
    if (!poll.status) {
        Append("Error reading AC status - Aborting Test");
        abort = true;
    }
}

// The idle states, the processor policy written again unless polling is disabled.
void MonitorPoller::State::ReadIdleStates(MonitorPoll& poll) {
    poll.info_status = power::call_power_information(power::ProcessorInformation, {}, poll.info);
    if (!ReadFlags(g_Settings.CStatePollingDisabled))
        poll.info_status = RefreshProcessorPolicy(!poll.status || poll.status->ACLineStatus != 0);
}

void MonitorPoller::State::ReportFrequencies(MonitorPoll& poll) {
    for (std::uint32_t i = 0; i < poll.count; ++i) {
        std::uint32_t f = poll.read[i].mhz = GetProcessorFreq(i);
        if (i < 2) poll.sample.mhz[i] = f;
        if (!FrequencyMatches(last_speed[i], f)) {
            StampSample(poll.sample);
            Append(
                Stamp(FormatText("  Frequency [Processor %d]: %dMHz -> %dMHz", static_cast<int>(i),
                                 static_cast<int>(last_speed[i]), static_cast<int>(f))));
            last_speed[i] = f;
        }
        run->Emit([&] { ShowFrequency(i, f); });
    }
}

void MonitorPoller::State::ReportIdleStates(const MonitorPoll& poll) {
    for (std::uint32_t i = 0; poll.info_status == 0 && i < poll.count; ++i) {
        int cur = static_cast<int>(LeWord(
            poll.info, i * power::ProcessorPowerInformationSize + power::PpiCurrentIdleState));
        if (platform::debug::listening()) {
            char line[96];
            std::snprintf(line, sizeof line, " CurrentIdleState = %d\n, LastCState = %d\n", cur,
                          last_cstate[i]);
            platform::debug::output(line);
        }
        if (cur == last_cstate[i] || g_ProcessorInfo.MultiThreading) continue;
        if (g_OsCode != 32) run->Emit([&] { ShowCState(cur, static_cast<int>(i)); });
        std::string from = CStateChangeText(last_cstate[i]) + " -->", to = CStateChangeText(cur);
        last_cstate[i] = cur;
        Append(Stamp(FormatText(" Processor %d : CState %s %s", static_cast<int>(i), from.c_str(),
                                to.c_str())));
    }
}

void MonitorPoller::State::ReportZones(MonitorPoll& poll) {
    poll.zones_read = ReadThermalZones();
    if (!poll.zones_read) return;
    // Taken under the table's lock; shown after it, so no other lock is taken inside it.
    std::vector<std::string> changes;
    int degrees = 0;
    {
        std::lock_guard lock(g_ThermalZonesLock);
        std::uint32_t present = ZonesPresent();
        for (std::uint32_t k = 0; k < present; ++k) {
            std::uint32_t t = ZoneTenthsC(g_ThermalZones[k].CurrentTemperature);
            if (!last_zone || k >= last_zone->size() || (*last_zone)[k] == t) continue;
            (*last_zone)[k] = t;
            changes.push_back(Stamp(FormatText("  %s  TMP[ %d°C ]", g_ThermalZones[k].ZoneName,
                                               static_cast<int>(t / 10))));
        }
        degrees = SelectedZoneDegrees();
    }
    for (const auto& line : changes) Append(line);
    run->Emit([&] { ShowZoneTemperature(degrees); });
    AddZoneReadings(poll.readings);
}

void MonitorPoller::State::ReportDigitalTemperatures(MonitorPoll& poll) {
    for (std::uint32_t i = 0; i < poll.count; ++i) {
        std::optional<int> temp = poll.read[i].dts_c = DigitalTemperature(i);
        run->Emit([&] { ShowDts(i, temp); });
        if (!temp)
            Append(Stamp(
                FormatText(" Processor %d : DIGITAL TMP[ >%d°C ]", static_cast<int>(i), g_TjMax)));
        else if (last_dts[i] != temp)
            Append(Stamp(
                FormatText(" Processor %d : DIGITAL TMP[ %d°C ]", static_cast<int>(i), *temp)));
        if (temp) last_dts[i] = temp;
        if (i < 2) poll.sample.dts[i] = last_dts[i].value_or(0);
    }
}

// A change of the duty value is read again for the pane.
void MonitorPoller::State::ReportModulation(MonitorPoll& poll) {
    for (std::uint32_t i = 0; i < poll.count; ++i) {
        std::uint32_t& d = poll.read[i].duty = ReadDuty(i);
        if (d != g_DutyValue[i]) {
            std::uint32_t again = d;
            if (!GetThrottle(&again, i, true)) again = 0xFF;
            StampSample(poll.sample);
            Append(Stamp(FormatText("  Duty cycle value change for processor %d: 0x%x -> 0x%x",
                                    static_cast<int>(i), g_DutyValue[i].load(), again)));
            run->Emit([&] { g_DutyValue[i] = again; });
            d = again;
        }
        poll.sample.duty = d;
    }
}

void MonitorPoller::State::ReportThermalMonitors(MonitorPoll& poll) {
    for (std::uint32_t i = 0; i < poll.count; ++i) {
        bool active = poll.read[i].thermal_monitor = ReadThermalMonitor(i);
        run->Emit([&] { ShowThermalMonitor(i, active); });
        if (active) {
            StampSample(poll.sample);
            Append(Stamp(
                FormatText("  Thermal Monitor detected for processor %d", static_cast<int>(i))));
        }
    }
}

// The log row and the views following the readings, then the minimised window's title.
void MonitorPoller::State::Publish(MonitorPoll& poll) {
    Readings& readings = poll.readings;
    for (std::uint32_t i = 0; i < poll.count; ++i) {
        readings.processors[i] = ForFeed(poll.read[i]);
        if (poll.info_status == 0)
            readings.processors[i].idle_state = static_cast<int>(LeWord(
                poll.info, i * power::ProcessorPowerInformationSize + power::PpiCurrentIdleState));
    }
    if (LoggingOn()) run->Emit([&] { WriteLogLine(SampleLine(poll.sample)); });
    run->Emit([&] { PublishReadings(readings); });
    if (g_MainDlg && g_MainDlg->minimized()) {
        std::string title = FormatText("%s: %dMHz", "KELVO", static_cast<int>(poll.sample.mhz[0]));
        if (poll.zones_read) {
            std::lock_guard lock(g_ThermalZonesLock);
            title += FormatText(" %d°C", SelectedZoneDegrees());
        }
        run->Emit([&] { g_MainDlg->set_title(title); });
    }
}

namespace {

// The poll period is read once, where the run starts: it changes only while no run is going.
void MonitorFunction(std::stop_token stop, std::shared_ptr<RunGuard> run, std::uint32_t poll_ms) {
    RunScope scope(*run);
    MonitorPoller poller(std::move(run));
    poller.SetUp();
    while (!poller.aborted() && !stop.stop_requested()) {
        poller.Poll();
        if (!poller.aborted()) platform::sleep_unless_stopped(stop, poll_ms);
    }
}

}  // namespace

void UpdateStartButtonLabel() {
    bool monitor = ReadFlags(g_Settings.TestFlags) & MonitorMode;
    const char* label = monitor ? (g_Running ? "&Stop Monitor" : "&Start Monitor")
                                : (g_Running ? "&Stop Test" : "&Start Test");
    SetText(IDC_START_STOP, label);
}

void StopMonitorThread() {
    if (g_Run) g_Run->Stop();
    g_MonitorThread.reset();  // asks it to stop and waits: its boxes were let go by the stop
    g_Run.reset();
}

int StartStopMonitor() {
    if (!g_Running) {
        g_Running = true;
        AppendResult(1, Stamp("  ** Monitor Started **"));
        PublishEvent(FeedEventKind::MonitorStarted);
        SetText(IDC_START_STOP, "&Stop Monitor");
        StopMonitorThread();
        g_Run = std::make_shared<RunGuard>();
        g_MonitorThread = platform::start_thread(
            "kelvo monitor", [run = g_Run, poll_ms = ReadFlags(g_Settings.PollPeriod)](
                                 std::stop_token stop) { MonitorFunction(stop, run, poll_ms); });
        if (!g_MonitorThread) AppendResult(1, "Monitor failed to initialize");  // Stop still works
        return 1;
    }
    g_Running = false;
    StopMonitorThread();
    PublishEvent(FeedEventKind::MonitorStopped);
    for (std::uint32_t p = 0; p < 2; ++p)
        if (g_WorkloadOn[p]) WorkloadStartStop(p);
    if (g_ModulationEngaged) {
        for (auto& duty : g_DutyValue) duty = 0;
        if (g_MainDlg && g_MainDlg->text(IDC_CPU0_THROTTLE).substr(0, 80) == "Stop")
            PressThrottleButton(0);
        if (g_ProcessorInfo.DualCore && g_MainDlg &&
            g_MainDlg->text(IDC_CPU1_THROTTLE).substr(0, 80) == "Stop")
            PressThrottleButton(1);
    }
    AppendResult(1, Stamp("  ** Monitor Stopped **"));
    SetText(IDC_START_STOP, "&Start Monitor");
    ClearPanels();
    return 1;
}

void ShowInitialReadings() {
    bool monitor = ReadFlags(g_Settings.TestFlags) & MonitorMode;
    std::vector<std::uint8_t> info = ProcessorInformationBuffer();
    bool have_info = power::call_power_information(power::ProcessorInformation, {}, info) == 0;
    auto word = [&](std::size_t cpu, std::size_t at) {
        return static_cast<int>(LeWord(info, cpu * power::ProcessorPowerInformationSize + at));
    };
    if (monitor) {
        // The current frequency of the default power configuration.
        std::string mhz = FormatText("%d", have_info ? word(0, power::PpiCurrentMhz) : 0);
        SetText(IDC_CPU0_FREQ, mhz);
        SetText(IDC_CPU1_FREQ, mhz);
    }
    for (int cpu = 0; cpu < 2; ++cpu) {
        if (!monitor)
            ShowCState(-1, cpu);
        else if (g_OsCode != 32 && have_info)
            ShowCState(word(cpu, power::PpiCurrentIdleState), cpu);
    }
    int degrees = 0;
    if (ReadThermalZones()) {
        std::lock_guard lock(g_ThermalZonesLock);
        degrees = SelectedZoneDegrees();
    }
    if (!monitor) return;
    for (std::uint32_t i = 0; i < std::min(g_ProcessorCount, 2u); ++i)
        ShowDts(i, DigitalTemperature(i));
    ShowZoneTemperature(degrees);
}

std::uint32_t RefreshProcessorPolicy(bool on_ac) {
    std::uint32_t level = on_ac ? power::ProcessorPowerPolicyAc : power::ProcessorPowerPolicyDc;
    std::array<std::uint8_t, power::ProcessorPowerPolicySize> saved{}, copy{};
    power::call_power_information(level, {}, saved);
    copy = saved;
    // DemoteLimit of the first policy entry goes up by one, then back.
    constexpr std::size_t at = power::PppPolicy + power::PolicyDemoteLimit;
    PutLeWord(copy, at, LeWord(copy, at) + 1);
    std::array<std::uint8_t, power::ProcessorPowerPolicySize> out{};
    power::call_power_information(level, copy, out);
    return power::call_power_information(level, saved, out);
}

void ResetMonitorState() {
    StopMonitorThread();
}
