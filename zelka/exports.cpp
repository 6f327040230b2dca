// The five exported functions. A process whose attach never ran (the library opened as a plain
// shared library, not through the loader) or that has detached holds no section, mutex or
// driver to answer from: every export answers ZELKA_ERROR_GENERAL there.
#include "common/le_word.h"
#include "driver_protocol.h"
#include "library_state.h"
#include "zelka.h"

namespace {

bool Attached() {
    return g_Library.Attached;
}

bool Send(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    std::uint32_t returned = 0;
    return g_Library.Driver && g_Library.Driver->IoControl(code, in, out, &returned) == 1;
}

std::uint32_t Count() {
    return g_Library.Shared ? g_Library.Shared->ProcessorCount().load() : 0;
}

// A processor with a record: the count the library reports may exceed the records it holds (a
// package count that cannot be told reads 255).
bool HasRecord(std::uint32_t cpu) {
    return cpu < Count() && cpu < ZelkaMaxProcessors;
}

}  // namespace

extern "C" {

uint32_t Zelka_GetProcessorCount(uint32_t* count) {
    *count = Count();
    return Attached() ? ZELKA_OK : ZELKA_ERROR_GENERAL;
}

uint32_t Zelka_GetProcessorFrequency(uint32_t cpu, uint32_t* mhz) {
    *mhz = 0;
    if (!Attached()) return ZELKA_ERROR_GENERAL;
    if (!HasRecord(cpu)) return ZELKA_ERROR_INVALID_PROCESSOR;
    auto wait = g_Library.FrequencyMutex->wait(1000);
    // A holder that died left the mutex to us: it is taken over, used once and released.
    if (wait != platform::WaitResult::Signaled && wait != platform::WaitResult::Abandoned)
        return ZELKA_ERROR_GENERAL;
    ZelkaRecordBytes in = Encode(g_Library.Shared->Record(cpu));
    std::uint8_t out[4] = {};
    bool ok = Send(IOCTL_ZELKA_GET_FREQUENCY, in, out);
    g_Library.FrequencyMutex->release();
    if (!ok) return ZELKA_ERROR_GENERAL;
    *mhz = LeWord(out, 0);
    return ZELKA_OK;
}

uint32_t Zelka_GetThermalMonitorStatus(uint32_t token, uint32_t cpu, uint8_t* status) {
    if (!Attached()) return ZELKA_ERROR_GENERAL;
    uint32_t owner = g_Library.Shared->ThermalApiOwner().load();
    if (owner == 0) return ZELKA_ERROR_TOKEN_NOT_HELD;
    if (owner != token) return ZELKA_ERROR_TOKEN_BUSY;
    if (!HasRecord(cpu)) return ZELKA_ERROR_INVALID_PROCESSOR;
    ZelkaRecordBytes in = Encode(g_Library.Shared->Record(cpu));
    std::uint8_t support[4] = {};
    Send(IOCTL_ZELKA_GET_TM_SUPPORT, in, support);  // its own result does not count
    if ((support[0] | support[1] | support[2] | support[3]) == 0) return ZELKA_ERROR_TM_NOT_ENABLED;
    return Send(IOCTL_ZELKA_GET_TM_STATUS, in, std::span<std::uint8_t>(status, 16))
               ? ZELKA_OK
               : ZELKA_ERROR_GENERAL;
}

uint32_t Zelka_AcquireThermalAPI(uint32_t token) {
    if (!Attached()) return ZELKA_ERROR_GENERAL;
    uint32_t expected = 0;
    return g_Library.Shared->ThermalApiOwner().compare_exchange_strong(expected, token)
               ? ZELKA_OK
               : ZELKA_ERROR_TOKEN_BUSY;
}

uint32_t Zelka_ReleaseThermalAPI(uint32_t token) {
    if (!Attached()) return ZELKA_ERROR_GENERAL;
    uint32_t expected = token;
    if (g_Library.Shared->ThermalApiOwner().compare_exchange_strong(expected, 0))
        return token ? ZELKA_OK : ZELKA_ERROR_TOKEN_NOT_HELD;
    return expected == 0 ? ZELKA_ERROR_TOKEN_NOT_HELD : ZELKA_ERROR_TOKEN_BUSY;
}

}  // extern "C"
