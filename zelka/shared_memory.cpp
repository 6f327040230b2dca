/*
 * Converts processor records between the struct and the 44 little-endian bytes kept in the
 * section. Encode and DecodeRecord rely on the same field order, so a change to one must be
 * matched in the other.
 */
#include "shared_memory.h"

#include "common/le_word.h"

ZelkaRecordBytes Encode(const ZelkaProcessorRecord& r) {
    ZelkaRecordBytes b{};
    const std::uint32_t fields[] = {
        r.ProcType, r.CPUCount, r.CPUIndex,       r.PMTimerAddress, r.APICID,     r.CounterMSR,
        r.MSR1,     r.MSR2,     r.RecordReserved, r.SteppingClass,  r.DisableSync};
    for (std::size_t i = 0; i < 11; ++i) PutLeWord(b, 4 * i, fields[i]);
    return b;
}

ZelkaProcessorRecord DecodeRecord(const std::uint8_t* b) {
    auto word = [r = std::span<const std::uint8_t>(b, ZelkaRecordSize)](std::size_t i) {
        return LeWord(r, 4 * i);
    };
    return {word(0), word(1), word(2), word(3), word(4), word(5),
            word(6), word(7), word(8), word(9), word(10)};
}

ZelkaProcessorRecord ZelkaSharedHeader::Record(std::uint32_t i) const {
    // The index must be below ZelkaMaxProcessors; record 2, for example, starts at byte 12 + 44 *
    // 2 = 100.
    return DecodeRecord(section_.data() + ZelkaHeaderSize + ZelkaRecordSize * i);
}

void ZelkaSharedHeader::SetRecord(std::uint32_t i, const ZelkaProcessorRecord& record) {
    auto bytes = Encode(record);
    std::memcpy(section_.data() + ZelkaHeaderSize + ZelkaRecordSize * i, bytes.data(),
                ZelkaRecordSize);
}
