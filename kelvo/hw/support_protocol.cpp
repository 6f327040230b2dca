#include "hw/support_protocol.h"

#include <cstring>

#include "common/dynamic_driver.h"
#include "common/le_word.h"
#include "hw/hw_state.h"
#include "shared/text_format.h"
#include "shared/trace.h"

ClockModulationRecord g_ClockModulation;
std::mutex g_ClockModulationLock;

namespace {

int Send(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    // Before setup and after release there is no driver object, so a request then fails like any
    // other instead of using a null pointer.
    if (!g_SupportDriver) return 0;
    std::uint32_t returned = 0;
    return g_SupportDriver->IoControl(code, in, out, &returned);
}

// A request that carries a processor number and answers one word.
int SendWordRequest(std::uint32_t code, std::uint32_t processor, std::uint32_t* word) {
    std::uint8_t in[4], out[4] = {};
    PutLeWord(in, 0, processor);
    if (!Send(code, in, out)) return 0;
    *word = LeWord(out, 0);
    return 1;
}

// Sends g_ClockModulation and reads it back from the same buffer.
int SendRecord(std::uint32_t code, bool answers) {
    // The reply buffer starts as a copy of the request, so bytes that the answer leaves unwritten
    // decode to the values that were sent.
    ClockModulationBytes bytes = Encode(g_ClockModulation), back = bytes;
    std::span<std::uint8_t> out =
        answers ? std::span<std::uint8_t>(back) : std::span<std::uint8_t>();
    if (!Send(code, bytes, out)) return 0;
    if (answers) g_ClockModulation = DecodeClockModulation(back);
    return 1;
}

}  // namespace

ThrottleBytes Encode(const ThrottleControl& t) {
    ThrottleBytes b{};
    const std::uint32_t fields[] = {t.BlockAddress, t.Register,  t.Value,
                                    t.DutyOffset,   t.DutyWidth, t.Mask};
    // Field i lands at byte 4 * i, so the sixth, Mask, fills bytes 20 to 23 and completes the 24.
    // The order must match DecodeThrottle.
    for (std::size_t i = 0; i < 6; ++i) PutLeWord(b, 4 * i, fields[i]);
    return b;
}

ThrottleControl DecodeThrottle(const std::uint8_t* b) {
    std::span<const std::uint8_t> t(b, ThrottleControlSize);
    return {LeWord(t, 0), LeWord(t, 4), LeWord(t, 8), LeWord(t, 12), LeWord(t, 16), LeWord(t, 20)};
}

ClockModulationBytes Encode(const ClockModulationRecord& r) {
    ClockModulationBytes b{};
    PutLeWord(b, 0, r.ChipsetId);
    PutLeWord(b, 4, r.ChipsetConfigAddress);
    PutLeWord(b, 8, r.ChipsetIndex);
    auto processor = Encode(r.Processor), chipset = Encode(r.Chipset);
    // Two 24-byte blocks follow the three leading words: 12 + 24 = 36 for the chipset block, and
    // 36 + 24 = 60 for the two closing words, which end at 68.
    std::memcpy(&b[12], processor.data(), ThrottleControlSize);
    std::memcpy(&b[36], chipset.data(), ThrottleControlSize);
    PutLeWord(b, 60, r.ProcessorControlEnabled);
    PutLeWord(b, 64, r.ProcessorNumber);
    return b;
}

ClockModulationRecord DecodeClockModulation(const ClockModulationBytes& b) {
    // The braces fill the members in their declared order, so moving a member in
    // ClockModulationRecord without changing this list would put words in the wrong fields.
    return {LeWord(b, 0),           LeWord(b, 4),  LeWord(b, 8), DecodeThrottle(&b[12]),
            DecodeThrottle(&b[36]), LeWord(b, 60), LeWord(b, 64)};
}

MsrBytes Encode(const MsrRecord& r) {
    MsrBytes b{};
    PutLeWord(b, 0, r.Msr);
    PutLeWord(b, 4, r.DataA);
    PutLeWord(b, 8, r.DataB);
    return b;
}

MsrRecord DecodeMsr(const MsrBytes& b) {
    return {LeWord(b, 0), LeWord(b, 4), LeWord(b, 8)};
}

PortWriteBytes Encode(const PortWriteRecord& r) {
    PortWriteBytes b{};  // bytes 1 to 3 carry no meaning
    b[0] = r.AccessSize;
    PutLeWord(b, 4, r.Port);
    PutLeWord(b, 8, r.Data);
    return b;
}

std::uint32_t FieldMask(std::uint32_t width) {
    // Shifting a 32-bit value by 32 or more is undefined in C++, so full width is handled apart.
    // Width 3 gives 8 - 1 = 7, and width 0 gives 0.
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}
std::uint32_t ShiftLeft(std::uint32_t value, std::uint32_t count) {
    return count >= 32 ? 0 : value << count;
}
std::uint32_t ShiftRight(std::uint32_t value, std::uint32_t count) {
    return count >= 32 ? 0 : value >> count;
}

std::uint32_t DutyOf(std::uint32_t value, const ThrottleControl& t) {
    // With DutyOffset 1 and DutyWidth 3, the value 0x1A shifts down to 0x0D, and the mask 7 leaves
    // a duty of 5.
    return ShiftRight(value, t.DutyOffset) & FieldMask(t.DutyWidth);
}

bool ModulationEnabled(std::uint32_t value) {
    return ThrottleEnable.SetIn(value);
}

std::uint32_t DutyMask(std::uint32_t duty_offset, std::uint32_t duty_width) {
    return ~(ShiftLeft(FieldMask(duty_width), duty_offset) + ThrottleEnable.Mask());
}

int QueryDriverVersion(std::uint32_t* version) {
    TraceMessage("QueryDriverVersion");
    std::uint8_t out[4] = {};
    if (!Send(IOCTL_TU_GETVERSION, {}, out)) {
        TraceMessage("QueryDriverVersion: DevIoCtl failed.");
        return 0;
    }
    *version = LeWord(out, 0);
    return 1;
}

int ReadMSR(MsrRecord* record) {
    TraceMessage("ReadMSR");
    MsrBytes in = Encode(*record), out = in;
    if (!Send(IOCTL_TU_READMSR, in, out)) {
        TraceMessage("ReadMSR: DevIoCtl failed.");
        return 0;
    }
    *record = DecodeMsr(out);
    return 1;
}

int WriteToLptPort(std::uint32_t port, std::uint32_t data) {
    TraceMessage("WriteToLptPort");
    PortWriteBytes in = Encode(PortWriteRecord{1, port, data});
    if (!Send(IOCTL_TU_WRITEPORT, in, {})) {
        TraceMessage("WriteToLptPort: DeviceIoControl failed.");
        return 0;
    }
    return 1;
}

int SendGetThrottle(std::uint32_t processor) {
    TraceMessage("GetThrottle()");
    TraceFormat("IOCTL_TU_GETTHROTTLING for processor %d", static_cast<int>(processor));
    g_ClockModulation.ProcessorNumber = processor;
    if (!SendRecord(IOCTL_TU_GETTHROTTLING, true)) {
        TraceMessage("GetThrottle: DeviceIoControl failed.");
        return 0;
    }
    return 1;
}

int SendReadDts(std::uint32_t processor, std::uint32_t* status_word) {
    if (SendWordRequest(IOCTL_TU_READDTS, processor, status_word)) return 1;
    TraceMessage("Digital readout: DeviceIoControl failed.");
    return 0;
}

int SendGetDtsInfo(std::uint32_t processor, std::uint32_t* interrupt_word) {
    if (SendWordRequest(IOCTL_TU_GETDTSINFO, processor, interrupt_word)) return 1;
    TraceMessage("Digital Info Display: DeviceIoControl failed.");
    return 0;
}

int SendGetChipsetInfo(std::uint32_t chipset_id, std::uint8_t* present) {
    std::uint8_t in[4], out[1] = {};
    PutLeWord(in, 0, chipset_id);
    if (!Send(IOCTL_TU_GETCHIPSETINFO, in, out)) return 0;
    *present = out[0];
    return 1;
}

int SendGetPblkAddress(std::uint32_t config_address) {
    std::uint8_t in[4];
    PutLeWord(in, 0, config_address);
    // The request carries just the address, so the output is seeded with the current chipset
    // block, and bytes the answer leaves unwritten keep their values.
    ThrottleBytes out = Encode(g_ClockModulation.Chipset);
    if (!Send(IOCTL_TU_GETPBLKADDRESS, in, out)) return 0;
    g_ClockModulation.Chipset = DecodeThrottle(out.data());
    return 1;
}

int SendGetDefaultThrottle(std::uint32_t processor) {
    g_ClockModulation.ProcessorNumber = processor;
    return SendRecord(IOCTL_TU_GETDEFAULTTHROTTLING, true);
}

int SendSetThrottle() {
    // No output buffer is passed, so the record still holds what the caller set after the call.
    return SendRecord(IOCTL_TU_SETTHROTTLING, false);
}

void ResetSupportProtocolState() {
    // The lock is not taken, so no other thread may be using the record at this point.
    g_ClockModulation = {};
}
