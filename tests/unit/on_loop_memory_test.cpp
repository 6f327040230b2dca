// What the on loop does to its memory and to the x87 unit when it runs in this process: the
// operands are written as bit patterns and never change, only the two slots receive stores.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "workload/power_loops.h"

namespace {

using burnix::OnLoopWorkingMemory;
using burnix::RunOffLoop;
using burnix::RunOnLoop;
using burnix::WindowBase;

constexpr std::uint64_t kA = 0xFFDD555555555555ull;
constexpr std::uint64_t kB = 0x7FEAAAAAAAAAAAAAull;
constexpr std::uint64_t kC = 0xFFDAAAAAAAAAAAAAull;
constexpr std::uint64_t kD = 0x0015555555555555ull;
constexpr std::size_t kSlot1 = 0x20064, kSlot2 = 0x20014;

struct BaseCase {
    std::uintptr_t start, base;
};

TEST(OnLoopMemory, WindowBaseIsTheFirst256KiBBoundaryAboveTheStart) {
    const BaseCase cases[] = {
        {0x0, 0x40000},           {0x8, 0x40000},
        {0x3FFFF, 0x40000},       {0x40000, 0x80000},
        {0x40008, 0x80000},       {0x7FFF8, 0x80000},
        {0x12345678, 0x12380000}, {0x7F0000001000, 0x7F0000040000},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowBase(c.start), c.base) << std::hex << c.start;
}

TEST(OnLoopMemory, WindowLiesInTheArrayAndTheSinglesFollowIt) {
    const auto& memory = OnLoopWorkingMemory();
    auto start = reinterpret_cast<std::uintptr_t>(memory.Array);
    EXPECT_GE(WindowBase(start), start);
    EXPECT_LE(WindowBase(start) + 0x40000, start + 0x80000);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory.Singles), start + 0x80000);
}

std::uint64_t BitsAt(const unsigned char* at) {
    std::uint64_t bits;
    std::memcpy(&bits, at, 8);
    return bits;
}

std::uint16_t ControlWord() {
    std::uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

std::uint16_t StatusWord() {
    std::uint16_t word = 0;
    asm volatile("fnstsw %0" : "=m"(word));
    return word;
}

// Pops the value the on loop leaves on the x87 stack.
std::uint64_t PopTop() {
    double top = 0;
    asm volatile("fstpl %0" : "=m"(top));
    std::uint64_t bits;
    std::memcpy(&bits, &top, 8);
    return bits;
}

class OnLoopRun : public ::testing::TestWithParam<long> {};

TEST_P(OnLoopRun, OperandsStayAndOnlyTheSlotsAreStored) {
    RunOnLoop(GetParam());
    const auto& memory = OnLoopWorkingMemory();
    auto* array = reinterpret_cast<const unsigned char*>(memory.Array);
    auto start = reinterpret_cast<std::uintptr_t>(array);
    std::size_t base = WindowBase(start) - start;

    EXPECT_EQ(BitsAt(array + base + 0x0), kA);
    EXPECT_EQ(BitsAt(array + base + 0x8), kB);
    EXPECT_EQ(BitsAt(array + base + 0x3FFF0), kC);
    EXPECT_EQ(BitsAt(array + base + 0x3FFF8), kD);
    // Odd groups store the top their even predecessor left (B; A only in the first group),
    // even groups the A their odd predecessor left.
    EXPECT_EQ(BitsAt(array + base + kSlot1), kB);
    EXPECT_EQ(BitsAt(array + base + kSlot2), kA);

    std::size_t written[] = {0x0, 0x8, 0x3FFF0, 0x3FFF8, kSlot1, kSlot2};
    std::size_t stray = 0;
    for (std::size_t i = 0; i < sizeof memory.Array; ++i) {
        bool inside = false;
        for (std::size_t w : written) inside = inside || (i >= base + w && i < base + w + 8);
        if (!inside && array[i] != 0) ++stray;
    }
    EXPECT_EQ(stray, 0u) << "bytes written outside the operands and the slots";
    for (float single : memory.Singles) EXPECT_EQ(single, 1.0f);
    asm volatile("fninit");  // the on loop leaves one value on the x87 stack
}

TEST_P(OnLoopRun, LeavesTheControlWordSetAndOneOperandOnTheStack) {
    const std::uint16_t truncating_53_bit = 0x0E7F;
    asm volatile("fldcw %0" : : "m"(truncating_53_bit));
    RunOnLoop(GetParam());
    EXPECT_EQ(ControlWord(), 0x037F);
    std::uint16_t status = StatusWord();
    EXPECT_EQ((status >> 11) & 7, 7) << "one value pushed after the reset";
    EXPECT_EQ(status & 0x41, 0) << "no stack fault, no invalid operation";
    EXPECT_EQ(PopTop(), kB);  // the last group, an even one, pushed B and popped its own result
}

INSTANTIATE_TEST_SUITE_P(OnLoopMemory, OnLoopRun, ::testing::Values(1, 2, 1000));

TEST(OnLoopMemory, ACountBelowOneRunsNothing) {
    const std::uint16_t marked = 0x027F;
    asm volatile("fldcw %0" : : "m"(marked));
    RunOnLoop(0);
    RunOnLoop(-5);
    RunOffLoop(0);
    EXPECT_EQ(ControlWord(), 0x027F) << "the x87 unit was reset";
    asm volatile("fninit");
}

TEST(OnLoopMemory, OffLoopLeavesTheStackEmpty) {
    RunOffLoop(3);
    std::uint16_t status = StatusWord();
    EXPECT_EQ((status >> 11) & 7, 0);
    EXPECT_EQ(status & 0x41, 0);
    EXPECT_EQ(ControlWord(), 0x037F);
}

}  // namespace
