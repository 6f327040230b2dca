// The CSV log: its header and rows, opening with the overwrite question or appending, and the
// log a monitor run writes, read back as a spreadsheet would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "hw/processor_api.h"
#include "hw/processor_check.h"
#include "hw/support_driver.h"
#include "ospm/ospm_state.h"
#include "platform/sim/machine.h"
#include "platform/sim/profile.h"
#include "platform/time.h"
#include "platform/ui/headless.h"
#include "res/resource_ids.h"
#include "runs/monitor.h"
#include "runs/runs_state.h"
#include "runs/sample_line.h"
#include "sensing/data_log.h"
#include "sensing/digital_thermal_sensor.h"
#include "sensing/thermal_zones.h"
#include "support/component_fixture.h"
#include "support/host_drive.h"
#include "support/workload_start_up.h"

namespace {

namespace sim = platform::sim;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The fields of one CSV line, split as a spreadsheet splits them (no field here is quoted).
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    for (char c : line) {
        if (c == ',') {
            out.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    out.push_back(field);
    return out;
}

std::string Trim(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class DataLog : public kelvo_test::ComponentTest {
protected:
    DataLog() {
        setenv("KELVO_MACHINE", machine_.dir().c_str(), 1);
        path_ = (machine_.dir() / "log.csv").string();
        std::strcpy(g_Settings.LogFile, path_.c_str());
        WriteFlags(g_Settings.TestFlags, ReadFlags(g_Settings.TestFlags) | PollForChanges);
    }
    ~DataLog() override {
        if (g_Running) StartStopMonitor();
        if (LoggingOn()) ToggleLogging();
        ReleaseProcessorApi();
        ReleaseSupportDriver();
        unsetenv("KELVO_MACHINE");
    }
    std::string Log() {
        std::ifstream in(path_, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    void WriteFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    // The log's lines without their CR LF; every line must have one.
    std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        std::string text = Log();
        std::size_t at = 0;
        while (at < text.size()) {
            auto end = text.find("\r\n", at);
            EXPECT_NE(end, std::string::npos) << "a line without its end: " << text.substr(at);
            if (end == std::string::npos) break;
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }
    void AppendMode(bool on) {
        std::uint32_t f = ReadFlags(g_Settings.OutputFlags);
        WriteFlags(g_Settings.OutputFlags, on ? f | AppendLog : f & ~AppendLog);
    }
    std::string path_;
};

TEST_F(DataLog, TheHeaderAndTheRowsHaveOneGroupPerZone) {
    ASSERT_TRUE(ReadThermalZones());
    EXPECT_EQ(
        LogHeaderLine(),
        "Time:,    MHz(Processor 0),   MHz(Processor 1),   DTS(Processor 0),   DTS(Processor 1),"
        "TZ Num,   Temp \xB0"
        "C,    TC1,    TC2,   PSV \xB0"
        "C,   CRT: \xB0"
        "C,"
        "TZ Num,   Temp \xB0"
        "C,    TC1,    TC2,   PSV \xB0"
        "C,   CRT: \xB0"
        "C,\r\n");
    {
        std::lock_guard lock(g_ThermalZonesLock);
        g_ThermalZones[0].CurrentTemperature = 3182;
        g_ThermalZones[0].CriticalTripPoint = 3732;
        g_ThermalZones[0].PassiveTripPoint = 2731;  // unset
    }
    MonitorSample s;
    s.hour = 9, s.minute = 5, s.second = 7, s.mhz[0] = 2000, s.mhz[1] = 1000, s.dts[0] = 61,
    s.dts[1] = 48;
    std::string row = SampleLine(s);
    EXPECT_THAT(row, ::testing::StartsWith("9:05:07, 2000, 1000, 61, 48,  0, 45, "));
    EXPECT_THAT(row, HasSubstr(", 0.0, 100.0,"));
    EXPECT_THAT(row, ::testing::EndsWith(",\r\n"));

    ResetThermalZonesState();
    s.duty = 4;
    EXPECT_EQ(SampleLine(s), "9:05:07, 2000, 1000, 61, 48,\r\n")
        << "without zones: no modulation text either";
}

TEST_F(DataLog, AnExistingLogIsOnlyCutAfterTheQuestion) {
    WriteFile("yesterday,\r\n");
    AppendMode(false);
    boxes_.expect("Log file already exists.\n\nOverwrite?\n", platform::ui::Answer::No);
    ToggleLogging();
    EXPECT_FALSE(LoggingOn());
    EXPECT_EQ(dialog_.text(IDC_START_LOGGING), "Start &Logging");
    EXPECT_EQ(Log(), "yesterday,\r\n");
    EXPECT_EQ(boxes_.shown().back().icon, platform::ui::Icon::Stop);

    boxes_.expect("Log file already exists.\n\nOverwrite?\n", platform::ui::Answer::Yes);
    ToggleLogging();
    ASSERT_TRUE(LoggingOn());
    EXPECT_EQ(dialog_.text(IDC_START_LOGGING), "Stop &Logging");
    EXPECT_THAT(LogLines(), ElementsAre(HasSubstr("Time:,")));
    EXPECT_THAT(pane(), ElementsAre("Logging to file:", " - " + kelvo_test::OnHostDrive(path_)));
    ToggleLogging();
    EXPECT_EQ(pane().back(), "Closing Log");
    EXPECT_EQ(dialog_.text(IDC_START_LOGGING), "Start &Logging");

    AppendMode(true);  // silently, with a header of its own
    ToggleLogging();
    WriteLogLine("row,\r\n");
    ToggleLogging();
    WriteLogLine("after,\r\n");
    EXPECT_THAT(LogLines(), ElementsAre(HasSubstr("Time:,"), HasSubstr("Time:,"), "row,"));
}

TEST_F(DataLog, ALogThatCannotBeOpenedLeavesLoggingOff) {
    std::strcpy(g_Settings.LogFile, (machine_.dir() / "missing" / "log.csv").string().c_str());
    boxes_.expect("Unable to Open log file.\r\n", platform::ui::Answer::Ok);
    ToggleLogging();
    EXPECT_FALSE(LoggingOn());
    EXPECT_EQ(dialog_.text(IDC_START_LOGGING), "Start &Logging");
}

TEST_F(DataLog, AMonitorRunLogsRowsThatLineUpWithTheHeader) {
    g_Settings.PollPeriod = 20;
    kelvo_test::StartUpToMonitor();
    ASSERT_TRUE(ReadThermalZones());  // the header's zones
    platform::ui::HeadlessFrontEnd front_end;
    platform::ui::set_front_end(&front_end);
    ToggleLogging();
    ASSERT_TRUE(LoggingOn());
    StartStopMonitor();
    ASSERT_TRUE(front_end.pump_until([&] { return LogLines().size() >= 6; }, 10000));
    StartStopMonitor();
    ToggleLogging();
    platform::ui::set_front_end(nullptr);
    auto lines = LogLines();
    auto header = Fields(lines[0]);
    ASSERT_EQ(header.size(), 18u)
        << "five columns, two zones of six, and the empty field after the last comma";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto row = Fields(lines[i]);
        ASSERT_EQ(row.size(), header.size()) << lines[i];
        EXPECT_EQ(Trim(row.back()), "");
        EXPECT_EQ(std::stoi(row[1]), 1000) << "processor 0's MHz";
        EXPECT_GT(std::stoi(row[3]), 20) << "processor 0's temperature";
        EXPECT_EQ(Trim(row[5]), "0") << "the first zone's index";
        EXPECT_EQ(Trim(row[11]), "1") << "the second zone's index";
        EXPECT_EQ(Trim(row[10]), "100.0") << "the first zone's critical trip point";
    }
}

}  // namespace
