#include "shared/settings.h"
#include "shared/settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "support/component_fixture.h"

namespace {

namespace reg = platform::registry;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* Key = "Software\\Orvan\\Kelvo";

reg::Bytes Dword(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

std::string Line(const std::string& text) {
    return "kelvo.exe: " + text + "\r\n";
}

// Runs in a directory of its own, so that the default paths are known.
class Settings : public kelvo_test::ComponentTest {
protected:
    Settings() : dir_(kelvo_test::make_temp_dir("kelvo-cwd")) {
        old_ = fs::current_path();
        fs::current_path(dir_);
        cwd_ = platform::files::system_path(*platform::utf8_to_cp1252(fs::current_path().string()));
    }
    ~Settings() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }

    reg::Key SettingsKey() { return *reg::create_key(reg::Root::CurrentUser, Key); }
    void Set(const char* name, std::uint32_t type, const reg::Bytes& data) {
        ASSERT_TRUE(reg::set_value(SettingsKey(), name, type, data));
    }
    // Loads into a record of its own while the tool's own settings trace.
    ToolSettings Load(std::uint32_t* result = nullptr) {
        g_Settings.OutputFlags |= DebugTrace;
        ToolSettings s{};
        SetDefaultSettings(&s);
        std::uint32_t r = LoadSettings(&s);
        if (result) *result = r;
        return s;
    }

    fs::path dir_, old_;
    std::string cwd_;
};

TEST_F(Settings, FirstRunWithoutTheKeyKeepsEveryDefault) {
    std::uint32_t result = 0;
    ToolSettings s = Load(&result);
    EXPECT_EQ(result, 6u);
    EXPECT_THAT(traced(), ElementsAre(Line("RegOpenKeyEx failed.")));
    EXPECT_EQ(s.PollPeriod, 2000u);
    EXPECT_EQ(s.TestFlags, 0x07080033u);
    EXPECT_EQ(s.OutputFlags, 0x13u);
    EXPECT_EQ(s.AmbientTemp, 0);
    EXPECT_EQ(s.CStatePollingDisabled, 0u);
    EXPECT_EQ(s.OutputFileSize, 260u);
    EXPECT_EQ(s.LogFileSize, 260u);
    EXPECT_STREQ(s.OutputFile, (cwd_ + "\\Results.txt").c_str());
    EXPECT_STREQ(s.LogFile, (cwd_ + "\\KelvoLog.csv").c_str());
    EXPECT_EQ(std::string(s.OutputFile).rfind("Z:\\", 0), 0u) << "the host's drive";
    EXPECT_EQ(std::string(s.OutputFile).find('/'), std::string::npos) << s.OutputFile;
    EXPECT_TRUE(s.TestFlags & MonitorMode);
    EXPECT_FALSE(s.OutputFlags & DebugTrace);
    EXPECT_EQ(TestDurationSeconds(s.TestFlags), 1800u);
    EXPECT_EQ(ThermalZoneIndex(s.TestFlags), 0u);
}

TEST_F(Settings, AKeyWithOnlyFlagsZeroMeansATestWithChipsetModulation) {
    Set("Flags", reg::kDword, Dword(0));
    std::uint32_t result = 1;
    ToolSettings s = Load(&result);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(s.TestFlags, 0u);
    EXPECT_FALSE(s.TestFlags & MonitorMode);
    EXPECT_FALSE(s.TestFlags & ProcessorClockModulation);
    EXPECT_EQ(TestDurationSeconds(s.TestFlags), 0u);
    EXPECT_EQ(s.OutputFlags, 0x13u);
    EXPECT_EQ(s.PollPeriod, 2000u);
    EXPECT_STREQ(s.OutputFile, (cwd_ + "\\Results.txt").c_str());
    EXPECT_THAT(traced(),
                ElementsAre(Line("RegQueryValueEx(OutputFlags) failed - setting to default"),
                            Line("RegQueryValueEx(OutputFile) failed - setting to default"),
                            Line("RegQueryValueEx(LogFile) failed - setting to default"),
                            Line("RegQueryValueEx(AmbientTemp) failed - setting to default"),
                            Line("RegQueryValueEx(PollPeriod) failed - setting to default"),
                            Line("RegQueryValueEx(CStatePollDisabled) failed - Polling Enabled")));
}

TEST_F(Settings, EveryStoredValueIsLoaded) {
    Set("OutputFlags", reg::kDword, Dword(0x123));
    Set("OutputFile", reg::kSz, {'C', ':', '\\', 'r', '.', 't', 'x', 't', 0});
    Set("LogFile", reg::kSz, {'C', ':', '\\', 'l', '.', 'c', 's', 'v', 0});
    Set("AmbientTemp", reg::kDword, Dword(static_cast<std::uint32_t>(-5)));
    Set("Flags", reg::kDword, Dword(0x003C0F06));
    Set("PollPeriod", reg::kDword, Dword(500));
    ToolSettings s = Load();
    EXPECT_EQ(s.OutputFlags, 0x123u);
    EXPECT_STREQ(s.OutputFile, "C:\\r.txt");
    EXPECT_STREQ(s.LogFile, "C:\\l.csv");
    EXPECT_EQ(s.AmbientTemp, -5);
    EXPECT_EQ(s.TestFlags, 0x003C0F06u);
    EXPECT_EQ(ThermalZoneIndex(s.TestFlags), 15u);
    EXPECT_EQ(TestDurationSeconds(s.TestFlags), 60u);
    EXPECT_EQ(s.PollPeriod, 500u);
    EXPECT_THAT(traced(),
                ElementsAre(Line("RegQueryValueEx(CStatePollDisabled) failed - Polling Enabled")));
}

TEST_F(Settings, CStatePollingIsDisabledByThePresenceOfTheValueWhateverItHolds) {
    const reg::Value values[] = {{reg::kDword, Dword(0)},
                                 {reg::kDword, Dword(1)},
                                 {reg::kSz, {'n', 'o', 0}},
                                 {reg::kBinary, {}},
                                 {reg::kBinary, reg::Bytes(16, 0)}};
    for (const auto& v : values) {
        Set("CStatePollingDisabled", v.type, v.data);
        traced();
        ToolSettings s = Load();
        EXPECT_EQ(s.CStatePollingDisabled, 1u);
        auto lines = traced();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(),
                  Line("RegQueryValueEx(CStatePollDisabled) succeeded - Polling Disabled"));
    }
}

TEST_F(Settings, NumbersAreTheFirstFourBytesOfWhateverIsStored) {
    Set("Flags", reg::kSz, {'a', 'b', 'c', 'd', 'e', 'f', 0});  // text
    Set("PollPeriod", reg::kBinary, {0x10, 0x27, 0, 0, 0xFF, 0xFF});
    Set("OutputFlags", reg::kBinary, {0x13, 0x01});  // too short to be a number
    ToolSettings s = Load();
    EXPECT_EQ(s.TestFlags, 0x64636261u);
    EXPECT_EQ(s.PollPeriod, 10000u);
    EXPECT_EQ(s.OutputFlags, 0x13u);
    auto lines = traced();
    EXPECT_EQ(lines.front(), Line("RegQueryValueEx(OutputFlags) failed - setting to default"));
}

TEST_F(Settings, APathThatDoesNotFitIsNeverUsed) {
    struct Case {
        reg::Bytes data;
        std::string loaded;  // empty: the default stays
    } cases[] = {
        {reg::Bytes(259, 'x'), std::string(259, 'x')},  // fits without its zero: terminated here
        {[] {
             reg::Bytes b(259, 'y');
             b.push_back(0);
             return b;
         }(),
         std::string(259, 'y')},
        {reg::Bytes(260, 'z'), ""},  // all 260 bytes, no zero
        {[] {
             reg::Bytes b(260, 'w');
             b.push_back(0);
             return b;
         }(),
         ""},  // 261 bytes
        {{'a', 0, 'b', 0}, "a"},
    };
    for (const auto& c : cases) {
        Set("OutputFile", reg::kSz, c.data);
        ToolSettings s = Load();
        std::string expected = c.loaded.empty() ? cwd_ + "\\Results.txt" : c.loaded;
        EXPECT_STREQ(s.OutputFile, expected.c_str()) << c.data.size();
        EXPECT_LT(strnlen(s.OutputFile, sizeof s.OutputFile), sizeof s.OutputFile);
    }
}

TEST_F(Settings, SavingWritesSixValuesAndLeavesTheRestAlone) {
    Set("CStatePollingDisabled", reg::kDword, Dword(0));
    Set("AmbientTemp", reg::kDword, Dword(31));
    ToolSettings s = Load();
    s.OutputFlags = 0x133;
    s.TestFlags = 0x00780001;
    s.PollPeriod = 750;
    std::strcpy(s.OutputFile, "C:\\out\\R.txt");
    EXPECT_EQ(SaveSettings(&s), 0u);

    auto values = reg::enum_values(SettingsKey());
    ASSERT_EQ(values.size(), 7u);
    auto get = [&](const char* name) { return *reg::query_value(SettingsKey(), name); };
    EXPECT_EQ(get("OutputFlags").type, reg::kDword);
    EXPECT_EQ(get("OutputFlags").data, Dword(0x133));
    EXPECT_EQ(get("OutputFile").type, reg::kSz);
    EXPECT_EQ(get("OutputFile").data,
              (reg::Bytes{'C', ':', '\\', 'o', 'u', 't', '\\', 'R', '.', 't', 'x', 't', 0}));
    EXPECT_EQ(get("LogFile").type, reg::kSz);
    EXPECT_EQ(get("AmbientTemp").data, Dword(31));
    EXPECT_EQ(get("Flags").data, Dword(0x00780001));
    EXPECT_EQ(get("PollPeriod").data, Dword(750));
    EXPECT_EQ(get("CStatePollingDisabled").data, Dword(0));

    ToolSettings again = Load();
    EXPECT_EQ(again.TestFlags, 0x00780001u);
    EXPECT_STREQ(again.OutputFile, "C:\\out\\R.txt");
    EXPECT_EQ(again.AmbientTemp, 31);
}

TEST_F(Settings, SavingCreatesTheKeyTheFirstTime) {
    EXPECT_FALSE(reg::open_key(reg::Root::CurrentUser, Key));
    ToolSettings s = Load();
    EXPECT_EQ(SaveSettings(&s), 0u);
    EXPECT_EQ(reg::enum_values(SettingsKey()).size(), 6u);
}

TEST_F(Settings, ARegistryThatCannotBeWrittenFailsTheSaveWithItsTrace) {
    auto hive = platform::sim::hive_file(machine_.dir(), false);
    fs::remove(hive);
    fs::create_directory(hive);  // nothing can be saved where a folder stands
    ToolSettings s = Load();
    traced();
    EXPECT_EQ(SaveSettings(&s), 6u);
    EXPECT_THAT(traced(), ElementsAre(Line("RegOpenKeyEx failed.")));
}

TEST_F(Settings, ADirectoryTooLongForThePathFallsBackToTheDrive) {
    fs::path deep = dir_;
    while (deep.string().size() < 300) deep /= std::string(40, 'd');
    fs::create_directories(deep);
    fs::current_path(deep);
    ToolSettings s{};
    SetDefaultSettings(&s);
    EXPECT_STREQ(s.OutputFile, "C:\\Results.txt");
    EXPECT_STREQ(s.LogFile, "C:\\KelvoLog.csv");
}

TEST_F(Settings, DebugTraceInTheRegistryTracesTheRestOfTheLoad) {
    Set("OutputFlags", reg::kDword, Dword(0x113));
    g_Settings.OutputFlags = DefaultOutputFlags;
    SetDefaultSettings(&g_Settings);
    EXPECT_EQ(LoadSettings(&g_Settings), 0u);
    auto lines = traced();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), Line("RegQueryValueEx(OutputFile) failed - setting to default"));
}

}  // namespace
