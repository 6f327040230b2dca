// The control codes the stand-in drivers answer, and the layout of the requests that are not a
// single word. A code is made as a driver's header makes it: the device type, the function, and
// buffered access by anyone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::sim::codes {

constexpr std::uint32_t control_code(std::uint32_t device, std::uint32_t function) {
    return device << 16 | function << 2;
}

// ---- The support driver ("\\.\kelvo", device type 0x22) -----------------------------------

inline constexpr std::uint32_t kSupportDevice = 0x22;
inline constexpr std::uint32_t kSupportVersion = control_code(kSupportDevice, 0x801);  // 0x222004
inline constexpr std::uint32_t kSupportDtsInfo = control_code(kSupportDevice, 0x804);  // 0x222010
inline constexpr std::uint32_t kSupportChipsetInfo =
    control_code(kSupportDevice, 0x806);  // 0x222018
inline constexpr std::uint32_t kSupportBlockAddress =
    control_code(kSupportDevice, 0x807);  // 0x22201C
inline constexpr std::uint32_t kSupportDefaultThrottling =
    control_code(kSupportDevice, 0x808);  // 0x222020
inline constexpr std::uint32_t kSupportThrottling =
    control_code(kSupportDevice, 0x809);  // 0x222024
inline constexpr std::uint32_t kSupportSetThrottling =
    control_code(kSupportDevice, 0x80A);                                                 // 0x222028
inline constexpr std::uint32_t kSupportWritePort = control_code(kSupportDevice, 0x80C);  // 0x222030
inline constexpr std::uint32_t kSupportReadMsr = control_code(kSupportDevice, 0x80D);    // 0x222034
inline constexpr std::uint32_t kSupportReadDts = control_code(kSupportDevice, 0x80E);    // 0x222038

inline constexpr std::size_t kWordSize = 4;  // a request or answer of one 32-bit word

// A port write: the access width (1: a byte), the port, the data.
inline constexpr std::size_t kPortWriteSize = 12, kPortWriteWidth = 0, kPortWritePort = 4,
                             kPortWriteData = 8;
inline constexpr std::uint32_t kPortWriteByte = 1;

// An MSR record: the register, then DataA the lower half and DataB the upper half of its value.
inline constexpr std::size_t kMsrRecordSize = 12, kMsrNumber = 0, kMsrDataA = 4, kMsrDataB = 8;

// The throttling record: a processor and a chipset sub-record, the mechanism chosen, the
// processor's number.
inline constexpr std::size_t kThrottleRecordSize = 68, kThrottleProcessorSub = 12,
                             kThrottleChipsetSub = 36, kThrottleEnabled = 60, kThrottleNumber = 64;
// Inside a throttle sub-record (also the block answer on its own).
inline constexpr std::size_t kThrottleSubSize = 24, kSubBlock = 0, kSubRegister = 4, kSubValue = 8,
                             kSubDutyOffset = 12, kSubDutyWidth = 16, kSubMask = 20;
inline constexpr std::uint32_t kThrottleOnProcessor = 1;  // kThrottleEnabled: the processor's own

// ---- The processor API driver ("\\.\ZELKA", device type 0x8031) ----------------------------

inline constexpr std::uint32_t kZelkaDevice = 0x8031;
inline constexpr std::uint32_t kZelkaSetUp = control_code(kZelkaDevice, 0x801);      // 0x80312004
inline constexpr std::uint32_t kZelkaRelease = control_code(kZelkaDevice, 0x802);    // 0x80312008
inline constexpr std::uint32_t kZelkaFrequency = control_code(kZelkaDevice, 0x803);  // 0x8031200C
inline constexpr std::uint32_t kZelkaMonitorEnabled =
    control_code(kZelkaDevice, 0x804);  // 0x80312010
inline constexpr std::uint32_t kZelkaMonitorStatus =
    control_code(kZelkaDevice, 0x805);                                            // 0x80312014
inline constexpr std::uint32_t kZelkaPmBase = control_code(kZelkaDevice, 0x806);  // 0x80312018

// The processor record every per-processor request carries.
inline constexpr std::size_t kProcessorRecordSize = 44, kRecordCpuIndex = 8, kRecordCounterMsr = 20,
                             kRecordMsr1 = 24, kRecordMsr2 = 28;
// The Thermal Monitor's status: enabled, active now (a byte each), then the thermal status word.
inline constexpr std::size_t kMonitorStatusSize = 16, kStatusEnabled = 0, kStatusActive = 1,
                             kStatusWord = 4;

static_assert(kSupportVersion == 0x222004 && kSupportReadDts == 0x222038);
static_assert(kZelkaSetUp == 0x80312004 && kZelkaPmBase == 0x80312018);

}  // namespace platform::sim::codes
