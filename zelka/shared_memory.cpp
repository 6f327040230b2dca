#include "shared_memory.h"

namespace {

void Put32(std::uint8_t* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(const std::uint8_t* b) {
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

}  // namespace

ZelkaRecordBytes Encode(const ZelkaProcessorRecord& r) {
    ZelkaRecordBytes b{};
    const std::uint32_t fields[] = {r.ProcType, r.CPUCount, r.CPUIndex,       r.PMTimerAddress,
                                    r.APICID,   r.CounterMSR, r.MSR1,         r.MSR2,
                                    r.RecordReserved, r.SteppingClass, r.DisableSync};
    for (std::size_t i = 0; i < 11; ++i) Put32(&b[4 * i], fields[i]);
    return b;
}

ZelkaProcessorRecord DecodeRecord(const std::uint8_t* b) {
    return {Get32(b),      Get32(b + 4),  Get32(b + 8),  Get32(b + 12), Get32(b + 16), Get32(b + 20),
            Get32(b + 24), Get32(b + 28), Get32(b + 32), Get32(b + 36), Get32(b + 40)};
}

ZelkaProcessorRecord ZelkaSharedHeader::Record(std::uint32_t i) const {
    return DecodeRecord(section_.data() + ZelkaHeaderSize + ZelkaRecordSize * i);
}

void ZelkaSharedHeader::SetRecord(std::uint32_t i, const ZelkaProcessorRecord& record) {
    auto bytes = Encode(record);
    std::memcpy(section_.data() + ZelkaHeaderSize + ZelkaRecordSize * i, bytes.data(), ZelkaRecordSize);
}
