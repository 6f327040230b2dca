// The loops as exact instruction sequences. Their mix, the order within each group, the operand
// bits and the addresses inside one 256 KiB window fix the power the processor draws, so they
// are written out instruction by instruction: no calls, no memory traffic but the listed loads
// and stores, and nothing inside the on loop's body that changes the zero flag.
#include "workload/power_loops.h"

#include <cstddef>
#include <cstring>

namespace burnix {
namespace {

OnLoopMemory g_memory;  // static storage: zero until the first run writes its operands

// Offsets in the window, as text for the instructions and as numbers for the set-up.
#define OPERAND_A "0"
#define OPERAND_B "0x8"
#define OPERAND_C "0x3FFF0"
#define OPERAND_D "0x3FFF8"
#define SLOT_1 "0x20064"  // both slots sit 4 bytes off an 8-byte boundary
#define SLOT_2 "0x20014"

struct Operand {
    std::size_t offset;
    std::uint64_t bits;
};
constexpr Operand kOperands[] = {
    {0x0, 0xFFDD555555555555ull},      // A
    {0x8, 0x7FEAAAAAAAAAAAAAull},      // B
    {0x3FFF0, 0xFFDAAAAAAAAAAAAAull},  // C
    {0x3FFF8, 0x0015555555555555ull},  // D
};

// All exceptions masked, 64-bit precision, rounding to nearest.
constexpr std::uint16_t kControlWord = 0x037F;

// clang-format off
// One group of the body (the window base in rdx): store the x87 top to a slot and pop, push two
// operands, square an XMM register, combine the new top with itself and pop that result.
#define GROUP(slot, first, second, xmm, x87_op) \
    "fstp qword ptr [rdx + " slot "]\n\t"       \
    "fld qword ptr [rdx + " first "]\n\t"       \
    "fld qword ptr [rdx + " second "]\n\t"      \
    "mulss " xmm ", " xmm "\n\t"                \
    x87_op " st(0), st\n\t"

// Never taken: the zero flag is clear on entry and nothing before the decrement changes it.
#define NEVER_TAKEN "je 2f\n\t"
// clang-format on

}  // namespace

void RunOnLoop(long count) {
    if (count < 1) return;
    std::byte* array = reinterpret_cast<std::byte*>(g_memory.Array);
    std::byte* base = array + (WindowBase(reinterpret_cast<std::uintptr_t>(array)) -
                               reinterpret_cast<std::uintptr_t>(array));
    for (const Operand& operand : kOperands) std::memcpy(base + operand.offset, &operand.bits, 8);
    for (float& single : g_memory.Singles) single = 1.0f;

    // clang-format off
    asm volatile(
        ".intel_syntax noprefix\n\t"
        "fninit\n\t"
        "fldcw word ptr [rdi]\n\t"
        "movups xmm0, [rax]\n\t"
        "movups xmm2, [rax]\n\t"
        "movups xmm4, [rax]\n\t"
        "movups xmm6, [rax]\n\t"
        "movups xmm1, [rax + 16]\n\t"
        "movups xmm3, [rax + 16]\n\t"
        "movups xmm5, [rax + 16]\n\t"
        "movups xmm7, [rax + 16]\n\t"
        "fld qword ptr [rdx + " OPERAND_A "]\n\t"
        "test rcx, rcx\n\t"  // clears the zero flag: the count is at least 1
        "1:\n\t"
        GROUP(SLOT_1, OPERAND_A, OPERAND_C, "xmm0", "faddp") NEVER_TAKEN
        GROUP(SLOT_2, OPERAND_B, OPERAND_D, "xmm2", "fmulp") NEVER_TAKEN
        GROUP(SLOT_1, OPERAND_A, OPERAND_C, "xmm7", "fsubrp") NEVER_TAKEN
        GROUP(SLOT_2, OPERAND_B, OPERAND_D, "xmm3", "fmulp") NEVER_TAKEN
        GROUP(SLOT_1, OPERAND_A, OPERAND_C, "xmm0", "faddp") NEVER_TAKEN
        GROUP(SLOT_2, OPERAND_B, OPERAND_D, "xmm2", "fmulp") NEVER_TAKEN
        GROUP(SLOT_1, OPERAND_A, OPERAND_C, "xmm7", "fsubrp") NEVER_TAKEN
        GROUP(SLOT_2, OPERAND_B, OPERAND_D, "xmm3", "fmulp") NEVER_TAKEN
        GROUP(SLOT_1, OPERAND_A, OPERAND_C, "xmm0", "faddp") NEVER_TAKEN
        GROUP(SLOT_2, OPERAND_B, OPERAND_D, "xmm2", "fmulp") NEVER_TAKEN
        GROUP(SLOT_1, OPERAND_A, OPERAND_C, "xmm7", "fsubrp") NEVER_TAKEN
        GROUP(SLOT_2, OPERAND_B, OPERAND_D, "xmm3", "fmulp") NEVER_TAKEN
        GROUP(SLOT_1, OPERAND_A, OPERAND_C, "xmm0", "faddp") NEVER_TAKEN
        GROUP(SLOT_2, OPERAND_B, OPERAND_D, "xmm2", "fmulp") NEVER_TAKEN
        GROUP(SLOT_1, OPERAND_A, OPERAND_C, "xmm7", "fsubrp") NEVER_TAKEN
        GROUP(SLOT_2, OPERAND_B, OPERAND_D, "xmm3", "fmulp")
        "dec rcx\n\t"
        "jnz 1b\n\t"
        "2:\n\t"
        ".att_syntax prefix\n\t"
        : "+c"(count)
        : "d"(base), "a"(g_memory.Singles), "D"(&kControlWord)
        : "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)",
          "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
    // clang-format on
}

void RunOffLoop(long count) {
    if (count < 1) return;
    double top;  // where each pass stores its result
    asm volatile(
        ".intel_syntax noprefix\n\t"
        "fninit\n\t"
        "1:\n\t"
        "fldpi\n\t"
        ".rept 40\n\t"
        "fsqrt\n\t"  // each one waits for the one before
        ".endr\n\t"
        "fstp qword ptr [rdx]\n\t"
        "dec rcx\n\t"
        "jnz 1b\n\t"
        ".att_syntax prefix\n\t"
        : "+c"(count), "=m"(top)
        : "d"(&top)
        : "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

const OnLoopMemory& OnLoopWorkingMemory() {
    return g_memory;
}

}  // namespace burnix
