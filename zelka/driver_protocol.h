// The control codes of the library's driver ("\\.\ZELKA"): device type 0x8031, functions 0x801
// to 0x806, buffered, any access.
#pragma once

#include <cstdint>

constexpr std::uint32_t ZelkaCode(std::uint32_t function) {
    return 0x8031u << 16 | function << 2;
}
inline constexpr std::uint32_t IOCTL_ZELKA_INIT_PROCESSOR = ZelkaCode(0x801);
inline constexpr std::uint32_t IOCTL_ZELKA_RELEASE_PROCESSOR = ZelkaCode(0x802);
inline constexpr std::uint32_t IOCTL_ZELKA_GET_FREQUENCY = ZelkaCode(0x803);
inline constexpr std::uint32_t IOCTL_ZELKA_GET_TM_SUPPORT = ZelkaCode(0x804);
inline constexpr std::uint32_t IOCTL_ZELKA_GET_TM_STATUS = ZelkaCode(0x805);
inline constexpr std::uint32_t IOCTL_ZELKA_GET_PM_BASE = ZelkaCode(0x806);
static_assert(IOCTL_ZELKA_INIT_PROCESSOR == 0x80312004 && IOCTL_ZELKA_GET_PM_BASE == 0x80312018);
