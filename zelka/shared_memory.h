// The section "ZelkaSharedMemory" that every process loading the library shares: a 12-byte
// header and 32 processor records of 44 bytes, little-endian words at fixed offsets.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <span>

// Fixes the layout of the shared section and gives access to it without owning the memory.
// ZelkaSharedHeader hands out its three header words as atomic references into the section, while
// records are copied in and out whole through DecodeRecord and Encode. Those copies are not
// atomic, so a record needs outside locking while another process may write it.
inline constexpr const char* ZelkaSectionName = "ZelkaSharedMemory";
inline constexpr const char* ZelkaMutexName = "ZelkaFrequencyMutex";
inline constexpr std::size_t ZelkaHeaderSize = 12;
inline constexpr std::size_t ZelkaRecordSize = 44;
inline constexpr std::uint32_t ZelkaMaxProcessors = 32;
inline constexpr std::size_t ZelkaSectionSize =
    ZelkaHeaderSize + ZelkaMaxProcessors * ZelkaRecordSize;
static_assert(ZelkaSectionSize == 1420);

// DecodeRecord fills this by position, so the declaration order is also the stored order: ProcType
// at offset 0, DisableSync at 40.
struct ZelkaProcessorRecord {
    std::uint32_t ProcType;
    std::uint32_t CPUCount;
    std::uint32_t CPUIndex;
    std::uint32_t PMTimerAddress;
    std::uint32_t APICID;
    std::uint32_t CounterMSR;
    std::uint32_t MSR1;
    std::uint32_t MSR2;
    std::uint32_t RecordReserved;
    std::uint32_t SteppingClass;
    std::uint32_t DisableSync;
};

using ZelkaRecordBytes = std::array<std::uint8_t, ZelkaRecordSize>;
ZelkaRecordBytes Encode(const ZelkaProcessorRecord& record);
ZelkaProcessorRecord DecodeRecord(const std::uint8_t* bytes);

// The header's words, read and changed atomically: several processes use them at once.
class ZelkaSharedHeader {
public:
    // The span must cover ZelkaSectionSize bytes, be aligned for atomic 32-bit access and stay
    // mapped while this object or a reference from it is in use.
    explicit ZelkaSharedHeader(std::span<std::uint8_t> section) : section_(section) {}
    std::atomic_ref<std::uint32_t> ThermalApiOwner() { return word(0); }
    std::atomic_ref<std::uint32_t> AttachCount() { return word(4); }
    std::atomic_ref<std::uint32_t> ProcessorCount() { return word(8); }

    ZelkaProcessorRecord Record(std::uint32_t i) const;
    void SetRecord(std::uint32_t i, const ZelkaProcessorRecord& record);

private:
    std::atomic_ref<std::uint32_t> word(std::size_t offset) {
        return std::atomic_ref<std::uint32_t>(
            *reinterpret_cast<std::uint32_t*>(section_.data() + offset));
    }
    std::span<std::uint8_t> section_;
};
