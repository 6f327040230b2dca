// The loops as they were assembled into the shipped programs, read back with the toolchain's
// disassembler: the on loop's body is exactly the 97 instructions of its 16 groups, in order,
// with no other memory traffic and nothing that changes the zero flag before the decrement.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

struct Instruction {
    std::uint64_t address = 0;
    std::string bytes;     // as the disassembler prints them: "de e0"
    std::string mnemonic;  // "fsubrp"
    std::string operands;  // "st(0),st"; for a jump its target's address in hex first
    std::optional<std::uint64_t> target;  // of a jump

    std::string text() const { return operands.empty() ? mnemonic : mnemonic + " " + operands; }
};

std::string Trim(const std::string& s) {
    auto first = s.find_first_not_of(" \t"), last = s.find_last_not_of(" \t");
    return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

// Intel syntax, demangled names, every instruction's bytes on its line.
std::string Disassemble(const std::string& program) {
    std::string command = "objdump -d -w -C -M intel " + kelvo_test::shell_quote(program);
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// The instructions of the function whose demangled name is `name`.
std::vector<Instruction> FunctionOf(const std::string& disassembly, const std::string& name) {
    std::vector<Instruction> out;
    std::istringstream in(disassembly);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside) {
            inside = line.find("<" + name + ">:") != std::string::npos;
            continue;
        }
        if (Trim(line).empty()) break;
        std::vector<std::string> parts;
        std::istringstream fields(line);
        for (std::string part; std::getline(fields, part, '\t');) parts.push_back(part);
        if (parts.size() < 3) continue;
        Instruction i;
        i.address = std::stoull(Trim(parts[0]), nullptr, 16);
        i.bytes = Trim(parts[1]);
        std::string text = Trim(parts[2].substr(0, parts[2].find('#')));
        auto space = text.find(' ');
        i.mnemonic = text.substr(0, space);
        i.operands = space == std::string::npos ? "" : Trim(text.substr(space));
        if (!i.mnemonic.empty() && i.mnemonic[0] == 'j') {
            i.target = std::stoull(i.operands, nullptr, 16);
            i.operands.clear();
        }
        out.push_back(i);
    }
    return out;
}

// The body of a loop: from the target of the function's backward jump up to that jump.
struct Loop {
    std::vector<Instruction> before, body;
};

Loop SplitLoop(const std::vector<Instruction>& function) {
    for (std::size_t end = function.size(); end-- > 0;) {
        const Instruction& jump = function[end];
        if (jump.mnemonic != "jne" || !jump.target || *jump.target >= jump.address) continue;
        for (std::size_t start = 0; start < end; ++start)
            if (function[start].address == *jump.target)
                return {{function.begin(), function.begin() + static_cast<long>(start)},
                        {function.begin() + static_cast<long>(start),
                         function.begin() + static_cast<long>(end) + 1}};
    }
    return {};
}

// The register inside the brackets of a memory operand: "[rdx+0x8]" gives "rdx".
std::string BaseRegister(const std::string& operands) {
    auto open = operands.find('[');
    if (open == std::string::npos) return "";
    auto end = operands.find_first_of("+-]", open);
    return operands.substr(open + 1, end - open - 1);
}

std::string Memory(const char* size, const std::string& base, const char* offset) {
    return std::string(size) + " PTR [" + base + (*offset ? std::string("+") + offset : "") + "]";
}

// The body as its groups are written: the stores alternate between the slots, the loads between
// A with C and B with D, the SIMD squares and the x87 operations follow cycles of four.
std::vector<std::string> ExpectedOnBody(const std::string& base, const std::string& counter) {
    const char* xmm[] = {"xmm0", "xmm2", "xmm7", "xmm3"};
    const char* x87[] = {"faddp", "fmulp", "fsubrp", "fmulp"};
    std::vector<std::string> body;
    for (int g = 1; g <= 16; ++g) {
        bool odd = g % 2 == 1;
        body.push_back("fstp " + Memory("QWORD", base, odd ? "0x20064" : "0x20014"));
        body.push_back("fld " + Memory("QWORD", base, odd ? "" : "0x8"));
        body.push_back("fld " + Memory("QWORD", base, odd ? "0x3fff0" : "0x3fff8"));
        body.push_back(std::string("mulss ") + xmm[(g - 1) % 4] + "," + xmm[(g - 1) % 4]);
        body.push_back(std::string(x87[(g - 1) % 4]) + " st(0),st");
        if (g < 16) body.push_back("je");
    }
    body.push_back("dec " + counter);
    body.push_back("jne");
    return body;
}

struct Program {
    const char* name;
    const char* path;
};
void PrintTo(const Program& p, std::ostream* os) {
    *os << p.path;
}

class LoopStructure : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override {
        std::string disassembly = Disassemble(GetParam().path);
        ASSERT_FALSE(disassembly.empty())
            << "objdump (binutils) gave nothing for " << GetParam().path;
        on_ = SplitLoop(FunctionOf(disassembly, "burnix::RunOnLoop(long)"));
        off_ = SplitLoop(FunctionOf(disassembly, "burnix::RunOffLoop(long)"));
        ASSERT_FALSE(on_.body.empty()) << "no on loop found";
        ASSERT_FALSE(off_.body.empty()) << "no off loop found";
    }
    Loop on_, off_;
};

TEST_P(LoopStructure, OnLoopBodyIsTheSixteenGroupsInOrder) {
    const auto& body = on_.body;
    ASSERT_EQ(body.size(), 97u);
    std::string base = BaseRegister(body[0].operands);
    std::string counter = body[95].operands;
    ASSERT_FALSE(base.empty());
    auto expected = ExpectedOnBody(base, counter);
    for (std::size_t i = 0; i < body.size(); ++i)
        EXPECT_EQ(body[i].text(), expected[i])
            << "instruction " << i << " at " << std::hex << body[i].address;

    // The x87 operations combine ST(0) with itself and pop: DE C0, DE C8, DE E0.
    const std::map<std::string, std::string> encodings{
        {"faddp", "de c0"}, {"fmulp", "de c8"}, {"fsubrp", "de e0"}};
    for (const auto& i : body) {
        if (encodings.count(i.mnemonic)) {
            EXPECT_EQ(i.bytes, encodings.at(i.mnemonic)) << i.mnemonic;
        }
    }

    // The never-taken jumps leave the loop; the last jump goes back to the first group.
    for (std::size_t i = 0; i + 1 < body.size(); ++i) {
        if (body[i].mnemonic == "je") {
            EXPECT_GT(body[i].target.value_or(0), body.back().address) << "never-taken jump " << i;
        }
    }
    EXPECT_EQ(body.back().target, body.front().address);
}

TEST_P(LoopStructure, OnLoopBodyHasTheMixOfInstructions) {
    std::map<std::string, int> mix;
    for (const auto& i : on_.body) ++mix[i.mnemonic];
    const std::map<std::string, int> expected{{"fstp", 16}, {"fld", 32},  {"mulss", 16},
                                              {"faddp", 4}, {"fmulp", 8}, {"fsubrp", 4},
                                              {"je", 15},   {"dec", 1},   {"jne", 1}};
    EXPECT_EQ(mix, expected);
}

// Reset and control word, the SIMD registers from the singles, A pushed, and the zero flag
// cleared by a test of the count, which is at least 1.
TEST_P(LoopStructure, OnLoopSetsUpTheUnitsBeforeItsBody) {
    const auto& before = on_.before;
    ASSERT_GE(before.size(), 12u);
    std::vector<Instruction> setup(before.end() - 12, before.end());
    std::string base = BaseRegister(on_.body[0].operands);
    std::string counter = on_.body[95].operands;
    std::string singles = BaseRegister(setup[2].operands);
    ASSERT_FALSE(singles.empty());
    std::vector<std::string> expected{
        "fninit",
        "fldcw " + Memory("WORD", BaseRegister(setup[1].operands), ""),
        "movups xmm0," + Memory("XMMWORD", singles, ""),
        "movups xmm2," + Memory("XMMWORD", singles, ""),
        "movups xmm4," + Memory("XMMWORD", singles, ""),
        "movups xmm6," + Memory("XMMWORD", singles, ""),
        "movups xmm1," + Memory("XMMWORD", singles, "0x10"),
        "movups xmm3," + Memory("XMMWORD", singles, "0x10"),
        "movups xmm5," + Memory("XMMWORD", singles, "0x10"),
        "movups xmm7," + Memory("XMMWORD", singles, "0x10"),
        "fld " + Memory("QWORD", base, ""),
        "test " + counter + "," + counter,
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(setup[i].text(), expected[i]) << i;
}

TEST_P(LoopStructure, OffLoopIsPiAndFortyDependentSquareRoots) {
    const auto& body = off_.body;
    ASSERT_EQ(body.size(), 44u);
    EXPECT_EQ(body[0].text(), "fldpi");
    for (std::size_t i = 1; i <= 40; ++i) EXPECT_EQ(body[i].text(), "fsqrt") << i;
    EXPECT_EQ(body[41].mnemonic, "fstp");
    EXPECT_EQ(body[41].operands.rfind("QWORD PTR [", 0), 0u) << body[41].operands;
    EXPECT_EQ(body[42].mnemonic, "dec");
    EXPECT_EQ(body[43].mnemonic, "jne");
    ASSERT_FALSE(off_.before.empty());
    EXPECT_EQ(off_.before.back().text(), "fninit");
}

INSTANTIATE_TEST_SUITE_P(WorkloadProgram, LoopStructure,
                         ::testing::Values(Program{"Obrin", OBRIN_BURNIX_PATH},
                                           Program{"Dunmar", DUNMAR_BURNIX_PATH}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
