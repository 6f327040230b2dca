/*
 * Holds the settings record and fills in its defaults, with both files placed in the current
 * directory.
 */
#include "shared/settings.h"

#include <cstring>
#include <string>

#include "platform/os.h"

ToolSettings g_Settings;

namespace {

void SetPath(char (&field)[260], const char* file_name) {
    std::string dir = platform::os::current_directory(sizeof field).value_or("C:");
    std::string path = dir + "\\" + file_name;
    // At most 259 characters fit with the terminator; a longer path gives way to the root of C:,
    // as in C:\Results.txt.
    if (path.size() >= sizeof field) path = std::string("C:\\") + file_name;
    std::memcpy(field, path.c_str(), path.size() + 1);
}

}  // namespace

void SetDefaultSettings(ToolSettings* s) {
    s->TestFlags = DefaultTestFlags;
    // LoadSettings takes these sizes as its limits for stored paths, so they must be set before it
    // runs.
    s->OutputFileSize = sizeof s->OutputFile;
    s->LogFileSize = sizeof s->LogFile;
    s->OutputFlags = DefaultOutputFlags;
    s->AmbientTemp = 0;
    s->PollPeriod = DefaultPollPeriod;
    s->CStatePollingDisabled = 0;
    SetPath(s->OutputFile, "Results.txt");
    SetPath(s->LogFile, "KelvoLog.csv");
}

void ResetSettingsState() {
    g_Settings = ToolSettings{};
}
