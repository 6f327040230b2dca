#include "hw/processor_api.h"

#include "platform/loader.h"
#include "shared/results_pane.h"
#include "shared/text_format.h"
#include "shared/trace.h"

ProcessorApiBinding g_ProcessorApi;

namespace {

constexpr std::uint32_t ZelkaErrorGeneral = 0xA0000000;
constexpr std::uint32_t ZelkaErrorTmNotEnabled = 0xA0000204;

// The value that tells this process to the library: fixed, non-zero, its own.
std::uint32_t Token() {
    // The global's address, cut to 32 bits, does not change while the process runs, so acquiring,
    // querying and releasing all pass the same value.
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&g_ProcessorApi));
}

template <class T>
T Bind(const char* name) {
    return reinterpret_cast<T>(platform::loader::find_symbol(g_ProcessorApi.Library, name));
}

}  // namespace

int InitPollexPointers() {
    TraceMessage("InitPollexPointers");
    TraceMessage("Calling LoadLibrary(Zelka.dll)");
    // Looked for beside the program only, never on a search path or in the current directory.
    g_ProcessorApi.Library = platform::loader::load_library("Zelka.dll");
    if (!g_ProcessorApi.Library) return 0;
    auto& api = g_ProcessorApi;
    api.GetProcessorCount = Bind<ZelkaGetProcessorCount>("Zelka_GetProcessorCount");
    api.GetProcessorFrequency = Bind<ZelkaGetProcessorFrequency>("Zelka_GetProcessorFrequency");
    api.GetThermalMonitorStatus =
        Bind<ZelkaGetThermalMonitorStatus>("Zelka_GetThermalMonitorStatus");
    api.AcquireThermalAPI = Bind<ZelkaThermalApi>("Zelka_AcquireThermalAPI");
    api.ReleaseThermalAPI = Bind<ZelkaThermalApi>("Zelka_ReleaseThermalAPI");
    // Returning 0 for a missing export leaves Library set: the exports that were found stay
    // usable, and ReleaseProcessorApi still frees the library.
    return api.GetProcessorCount && api.GetProcessorFrequency && api.GetThermalMonitorStatus &&
                   api.AcquireThermalAPI && api.ReleaseThermalAPI
               ? 1
               : 0;
}

std::uint32_t CallGetProcessorCount(std::uint32_t* count) {
    return g_ProcessorApi.GetProcessorCount ? g_ProcessorApi.GetProcessorCount(count)
                                            : ZelkaErrorGeneral;
}

std::uint32_t GetProcessorFreq(std::uint32_t cpu) {
    TraceMessage("GetProcessorFreq - Pollex");
    std::uint32_t mhz = 0;
    std::uint32_t status = g_ProcessorApi.GetProcessorFrequency
                               ? g_ProcessorApi.GetProcessorFrequency(cpu, &mhz)
                               : ZelkaErrorGeneral;
    if (status == 0) return mhz;
    TraceFormat("Error 0x%08x reading frequency, returning zero", status);
    return 0;
}

int GetAutoThrottle(int* active, std::uint32_t cpu) {
    TraceMessage("GetAutoThrottle - Pollex");
    *active = 0;
    auto& api = g_ProcessorApi;
    if (!api.ThermalMonitorQueryEnabled) return 0;
    if (!api.Library && !InitPollexPointers()) {
        TraceMessage("Error accessing library, returning FALSE.");
        return 0;
    }
    if (!api.TokenHeld) {
        std::uint32_t status =
            api.AcquireThermalAPI ? api.AcquireThermalAPI(Token()) : ZelkaErrorGeneral;
        if (status != 0) {
            TraceMessage("Unable to gain the Throttle API token.");
            return 0;
        }
        TraceMessage("Acquired the Throttle API token.");
        api.TokenHeld = true;
    }
    std::uint8_t block[16] = {};
    std::uint32_t status = api.GetThermalMonitorStatus
                               ? api.GetThermalMonitorStatus(Token(), cpu, block)
                               : ZelkaErrorGeneral;
    if (status == 0) {
        if (block[1]) *active = 1;
        return 1;
    }
    if (status == ZelkaErrorTmNotEnabled) {
        AppendResult(2, "Thermal Monitor is not enabled.");
        api.ThermalMonitorQueryEnabled = false;
        return 0;
    }
    TraceFormat("Error 0x%08x reading TM support, returning zero", status);
    return 0;
}

void ReleaseProcessorApi() {
    auto& api = g_ProcessorApi;
    if (!api.Library) return;
    // The token must go back before the library is freed, because the release function lives in
    // it.
    if (api.TokenHeld) {
        TraceMessage("Releasing Throttle API Token");
        if (api.ReleaseThermalAPI) api.ReleaseThermalAPI(Token());
        api.TokenHeld = false;
    }
    TraceMessage("Calling FreeLibrary(Pollex.dll)");
    platform::loader::free_library(api.Library);
    // Clears the pointers into the freed library and sets ThermalMonitorQueryEnabled back to true.
    api = ProcessorApiBinding{};
}

void ResetProcessorApiState() {
    ReleaseProcessorApi();
    // Needed even after the release, which returns early without a library and would leave the
    // other fields as they were.
    g_ProcessorApi = ProcessorApiBinding{};
}
