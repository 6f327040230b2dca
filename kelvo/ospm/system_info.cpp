#include "ospm/system_info.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "hw/processor_check.h"
#include "hw/support_protocol.h"
#include "platform/os.h"
#include "platform/power.h"
#include "platform/registry.h"
#include "shared/results_pane.h"
#include "shared/text_format.h"

namespace {

std::uint8_t g_LastAcLineStatus = 255;  // none reported yet

constexpr std::uint32_t SuitePersonal = 0x200, SuiteDatacenter = 0x80, SuiteEnterprise = 0x2,
                        SuiteBlade = 0x400;
constexpr std::uint8_t Workstation = 1, Server = 3;

// Takes both strings by value, so lowering the case touches copies only.
bool SameText(std::string a, std::string b) {
    auto lower = [](std::string& s) {
        // std::tolower is undefined for negative values, so a char above 0x7F has to pass through
        // unsigned char first.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    lower(a);
    lower(b);
    return a == b;
}

// The edition an OS without the extended version record names in its product options.
std::string EditionFromProductOptions() {
    namespace reg = platform::registry;
    auto key = reg::open_key(reg::Root::LocalMachine,
                             "SYSTEM\\CurrentControlSet\\Control\\ProductOptions");
    if (!key) return {};
    auto value = reg::query_value(*key, "ProductType");
    if (!value) return {};
    // Cuts the data at its first zero. A terminator kept in the string would make "WINNT" six
    // characters long and no comparison would match; without a zero the whole data is used.
    std::string type(value->data.begin(), std::find(value->data.begin(), value->data.end(), 0));
    if (SameText(type, "WINNT")) return "Professional ";
    if (SameText(type, "LANMANNT")) return "Server ";
    if (SameText(type, "SERVERNT")) return "Advanced Server ";
    return {};
}

}  // namespace

void ReportToolVersion() {
    AppendResult(1, FormatText("%s: %s", ToolCaption, "v 2.05.2006.0420"));
}

void ReportProcessorName() {
    // Stays in place for a processor with IsSavrinM set whose model is not listed below.
    const char* line = "Processor: Savrin® M Processor (Unknown)";
    if (!g_ProcessorInfo.IsSavrinM)
        line = "Processor: Orvan® Savrin® III Processor (Debug only)";
    else if (g_ProcessorInfo.CPUModel == 9)
        line = "Processor: Savrin® M Processor (69Xh)";
    else if (g_ProcessorInfo.CPUModel == 13)
        line = "Processor: Savrin® M Processor (6DXh)";
    else if (g_ProcessorInfo.CPUModel == 14)
        line = "Processor: Savrin® M Processor (6EXh)";
    else if (g_ProcessorInfo.CPUModel == 15)
        line = "Processor: Savrin® M Processor (6FXh)";
    AppendResult(1, line);
}

std::uint32_t ReportOsVersion() {
    auto os = platform::os::version_info();  // the extended record when the OS gives one
    if (!os) return 0;
    if (os->platform_id == 1) {  // the 9x family
        if (os->major != 4) return 0;
        // Version 4.10 gives 2 and 4.90 gives 3. This family returns before anything is written to
        // the pane.
        return os->minor == 0 ? 1 : os->minor == 10 ? 2 : os->minor == 90 ? 3 : 0;
    }
    if (os->platform_id != 2) return 0;
    std::string text;
    std::uint32_t result = 0;
    if (os->major <= 4) {
        text = "Microsoft Windows NT ";
        result = 4;
    } else if (os->major == 5 && os->minor == 0) {
        text = "Microsoft Windows 2000 ";
        result = 8;
    }
    // Refines what the version number gave. A 5.0 workstation keeps its name and code 8 and only
    // gains an edition, while 5.1 gets both name and code here.
    if (const auto& ex = os->extended; ex && ex->product_type == Workstation) {
        if (os->major == 5 && os->minor >= 1) {
            text = "Microsoft Windows XP ";
            result = 16;
        } else if (os->major == 6 && os->minor == 0) {
            result = 32;
        }
        text += ex->suite_mask & SuitePersonal ? "Home Edition " : "Professional ";
        if (ex->service_pack_major != 0)
            text += ex->service_pack_minor != 0
                        ? FormatText("Service Pack %d.%d ", ex->service_pack_major,
                                     ex->service_pack_minor)
                        : FormatText("Service Pack %d ", ex->service_pack_major);
    } else if (ex && ex->product_type == Server) {
        if (os->major == 5 && os->minor == 1) text = "Microsoft Windows .NET ";
        // Datacenter is tested before enterprise because a mask can carry both bits: 0x82 has to
        // come out as "DataCenter Server ".
        if (ex->suite_mask & SuiteDatacenter)
            text += "DataCenter Server ";
        else if (ex->suite_mask & SuiteEnterprise)
            text += os->major == 4 ? "Advanced Server " : "Enterprise Server ";
        else if (ex->suite_mask == SuiteBlade)
            text += "Web Server ";
        else
            text += "Server ";
    } else if (!ex) {
        text += EditionFromProductOptions();
    }
    AppendResult(1, text);
    // Only the low 16 bits are the build number shown: 0x05010A28 prints as 2600.
    int build = static_cast<int>(os->build & 0xFFFF);
    AppendResult(1, FormatText("OS version: %d.%d.%d (Build %d)", static_cast<int>(os->major),
                               static_cast<int>(os->minor), build, build));
    return result;
}

void ReportDriverVersion(std::uint32_t version) {
    AppendResult(2, FormatText("Driver Version: v%x.%x", VersionMajor.Of(version),
                               VersionMinor.Of(version)));
}

void ReportPowerSource() {
    auto status = platform::power::get_system_power_status();
    // A failed query is treated like an unknown line status.
    std::uint8_t line = status ? status->ACLineStatus : 255;
    if (line == g_LastAcLineStatus) return;
    g_LastAcLineStatus = line;
    AppendResult(1, FormatText("Power Source: %s", line == 255 ? "Unknown"
                                                   : line == 0 ? "Battery"
                                                               : "AC"));
}

void ResetSystemInfoState() {
    // The next reading other than 255 is written again, even if it equals the last one reported.
    g_LastAcLineStatus = 255;
}
