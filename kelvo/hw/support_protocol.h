// The control protocol of the support driver ("\\.\kelvo"): its codes, its request records
// with their byte layouts, and the wrappers that send one request each.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

// Device type 0x22, functions 0x801 and up, buffered, any access.
constexpr std::uint32_t SupportCode(std::uint32_t function) {
    return 0x22u << 16 | function << 2;
}
inline constexpr std::uint32_t IOCTL_TU_GETVERSION = SupportCode(0x801);
inline constexpr std::uint32_t IOCTL_TU_GETDTSINFO = SupportCode(0x804);
inline constexpr std::uint32_t IOCTL_TU_GETCHIPSETINFO = SupportCode(0x806);
inline constexpr std::uint32_t IOCTL_TU_GETPBLKADDRESS = SupportCode(0x807);
inline constexpr std::uint32_t IOCTL_TU_GETDEFAULTTHROTTLING = SupportCode(0x808);
inline constexpr std::uint32_t IOCTL_TU_GETTHROTTLING = SupportCode(0x809);
inline constexpr std::uint32_t IOCTL_TU_SETTHROTTLING = SupportCode(0x80A);
inline constexpr std::uint32_t IOCTL_TU_WRITEPORT = SupportCode(0x80C);
inline constexpr std::uint32_t IOCTL_TU_READMSR = SupportCode(0x80D);
inline constexpr std::uint32_t IOCTL_TU_READDTS = SupportCode(0x80E);

struct ThrottleControl {
    std::uint32_t BlockAddress;
    std::uint32_t Register;
    std::uint32_t Value;
    std::uint32_t DutyOffset;
    std::uint32_t DutyWidth;
    std::uint32_t Mask;
};

struct ClockModulationRecord {
    std::uint32_t ChipsetId;
    std::uint32_t ChipsetConfigAddress;
    std::uint32_t ChipsetIndex;
    ThrottleControl Processor;
    ThrottleControl Chipset;
    std::uint32_t ProcessorControlEnabled;
    std::uint32_t ProcessorNumber;
};

struct MsrRecord {
    std::uint32_t Msr;
    std::uint32_t DataA;
    std::uint32_t DataB;
};

struct PortWriteRecord {
    std::uint8_t AccessSize;
    std::uint32_t Port;
    std::uint32_t Data;
};

inline constexpr std::size_t ThrottleControlSize = 24;
inline constexpr std::size_t ClockModulationRecordSize = 68;
inline constexpr std::size_t MsrRecordSize = 12;
inline constexpr std::size_t PortWriteRecordSize = 12;

// A run of bits in a 32-bit word of the protocol: its shift and its width.
struct WordField {
    std::uint32_t Shift = 0, Width = 1;
    constexpr std::uint32_t Mask() const {
        return (Width >= 32 ? ~0u : (1u << Width) - 1) << Shift;
    }
    constexpr std::uint32_t Of(std::uint32_t word) const { return (word & Mask()) >> Shift; }
    constexpr bool SetIn(std::uint32_t word) const { return (word & Mask()) != 0; }
};

// The thermal status word (IOCTL_TU_READDTS).
inline constexpr WordField StatusReadout{16, 7};  // degrees below TjMax
inline constexpr WordField StatusOutOfRange{4};   // the readout is not to be used
// The thermal interrupt word (IOCTL_TU_GETDTSINFO): the enables, the two thresholds.
inline constexpr WordField InterruptHighEnable{0}, InterruptLowEnable{1},
    InterruptThermtripEnable{2}, InterruptForcprEnable{3}, InterruptOverheatEnable{4};
inline constexpr WordField Threshold1Value{8, 7}, Threshold1Enabled{15}, Threshold2Value{16, 7},
    Threshold2Enabled{23};
// A ThrottleControl's Value: modulation enabled.
inline constexpr WordField ThrottleEnable{4};
// The driver's version word (IOCTL_TU_GETVERSION).
inline constexpr WordField VersionMajor{16, 16}, VersionMinor{0, 16};
// The platform-id register (IOCTL_TU_READMSR), and the bit of its upper half (DataB) that marks
// a TjMax of 85.
inline constexpr std::uint32_t MsrPlatformId = 0xEE;
inline constexpr WordField PlatformIdTjMax85{30};

using ThrottleBytes = std::array<std::uint8_t, ThrottleControlSize>;
using ClockModulationBytes = std::array<std::uint8_t, ClockModulationRecordSize>;
using MsrBytes = std::array<std::uint8_t, MsrRecordSize>;
using PortWriteBytes = std::array<std::uint8_t, PortWriteRecordSize>;

// The records as the driver reads them: little-endian, at the offsets of the protocol.
ThrottleBytes Encode(const ThrottleControl& t);
ThrottleControl DecodeThrottle(const std::uint8_t* bytes);
ClockModulationBytes Encode(const ClockModulationRecord& r);
ClockModulationRecord DecodeClockModulation(const ClockModulationBytes& bytes);
MsrBytes Encode(const MsrRecord& r);
MsrRecord DecodeMsr(const MsrBytes& bytes);
PortWriteBytes Encode(const PortWriteRecord& r);

// Duty-cycle fields in 32-bit registers. Offsets and widths come from firmware tables, so any
// byte value is taken: a shift of 32 or more leaves nothing, a width of 32 or more is every bit.
std::uint32_t FieldMask(std::uint32_t width);  // 2^width - 1
std::uint32_t ShiftLeft(std::uint32_t value, std::uint32_t count);
std::uint32_t ShiftRight(std::uint32_t value, std::uint32_t count);
std::uint32_t DutyOf(std::uint32_t value, const ThrottleControl& t);  // the duty field of a value
bool ModulationEnabled(std::uint32_t value);                          // ThrottleEnable

// The AND-mask that clears a duty-cycle field and the enable bit.
std::uint32_t DutyMask(std::uint32_t duty_offset, std::uint32_t duty_width);

// The one clock-modulation record, and the lock held from filling it to reading its results.
extern ClockModulationRecord g_ClockModulation;
extern std::mutex g_ClockModulationLock;

// One request each; 1 on success, 0 on failure (traced).
int QueryDriverVersion(std::uint32_t* version);
int ReadMSR(MsrRecord* record);
int WriteToLptPort(std::uint32_t port, std::uint32_t data);
int SendGetThrottle(std::uint32_t processor);  // into g_ClockModulation; hold the lock
int SendReadDts(std::uint32_t processor, std::uint32_t* status_word);
int SendGetDtsInfo(std::uint32_t processor, std::uint32_t* interrupt_word);
int SendGetChipsetInfo(std::uint32_t chipset_id, std::uint8_t* present);
int SendGetPblkAddress(std::uint32_t config_address);  // over g_ClockModulation.Chipset
int SendGetDefaultThrottle(std::uint32_t processor);   // g_ClockModulation in and out
int SendSetThrottle();                                 // g_ClockModulation as set

void ResetSupportProtocolState();
