// The parallel ports: opened by their DOS names one holder at a time, and the bytes the support
// driver writes to their data registers reaching the data logger's capture.
#include <gtest/gtest.h>

#include <regex>

#include "platform/devices.h"
#include "platform/sim/lpt_capture.h"
#include "platform/sim/machine.h"
#include "posix/atomic_file.h"
#include "sim/state/le_words.h"
#include "support/kelvo_device.h"
#include "support/temp_machine.h"

namespace {

namespace sim = platform::sim;
namespace devices = platform::devices;

// The Win32 error numbers that `open_device` hands back through its second argument.
constexpr std::uint32_t kFileNotFound = 2, kAccessDenied = 5, kSharingViolation = 32;

// The machine is already running when a test body starts, so tests content with the usual hardware
// open LPT1 without calling `Boot`.
class ParallelPort : public ::testing::Test {
protected:
    void Boot(const std::string& profile) { machine_.boot(profile); }
    // What opening `name` gives: 0 when it opens (the handle is closed again), else the error.
    static std::uint32_t OpenError(const std::string& name) {
        // A start value that is neither 0 nor one of the expected errors, so an `open_device` that
        // forgets to set it gets noticed.
        std::uint32_t error = 12345;
        auto device = devices::open_device(name, error);
        // Handle and error must agree: a handle comes with 0, and no handle comes with something
        // else.
        EXPECT_EQ(device != nullptr, error == 0) << name;
        return error;
    }
    kelvo_test::TempMachine machine_;
};

TEST_F(ParallelPort, OnlyThePortsOfTheMachineThatOpenDo) {
    // The rows cover spelling (lower case and the device prefix name the same port), ports the
    // machine lacks, and a port that exists but refuses. On "lpt-unopenable" LPT1 is denied while
    // LPT2 is simply not found.
    struct Case {
        const char* profile;
        const char* name;
        std::uint32_t error;
    } cases[] = {
        {"default", "LPT1", 0},
        {"default", "lpt1", 0},
        {"default", "\\\\.\\LPT1", 0},
        {"default", "LPT2", kFileNotFound},
        {"default", "LPT3", kFileNotFound},
        {"default", "COM1", kFileNotFound},
        {"default", "LPT0", kFileNotFound},
        {"lpt-unopenable", "LPT1", kAccessDenied},
        {"lpt-unopenable", "LPT2", kFileNotFound},
        {"no-parallel-port", "LPT1", kFileNotFound},
        {"lpt-at-3f8", "LPT1", 0},
    };
    for (const auto& c : cases) {
        // Each row boots afresh, so nothing held or changed in one row reaches the next.
        Boot(c.profile);
        EXPECT_EQ(OpenError(c.name), c.error) << c.profile << " " << c.name;
    }
}

TEST_F(ParallelPort, APortHasOneHolderAtATimeAndTakesNoControlRequest) {
    std::uint32_t error = 0;
    auto first = devices::open_device("LPT1", error);
    ASSERT_TRUE(first) << error;
    // `first` has to stay open through these two checks, since it is what makes the port busy.
    EXPECT_EQ(OpenError("LPT1"), kSharingViolation);
    EXPECT_EQ(OpenError("\\\\.\\lpt1"), kSharingViolation) << "the same port by another spelling";
    std::uint8_t out[4] = {};
    // Starts at 99 so that the 0 expected below proves the refused request wrote the count itself.
    std::uint32_t returned = 99;
    EXPECT_FALSE(first->io_control(0x222004, {}, out, returned));
    EXPECT_EQ(returned, 0u);
    first.reset();
    EXPECT_EQ(OpenError("LPT1"), 0u) << "free once closed";
}

TEST_F(ParallelPort, AHandleOfAnEarlierBootLeavesTheNewMachinesPortAlone) {
    std::uint32_t error = 0;
    auto old = devices::open_device("LPT1", error);
    ASSERT_TRUE(old);
    // The old handle is deliberately still open across this boot.
    Boot("default");
    auto fresh = devices::open_device("LPT1", error);
    ASSERT_TRUE(fresh) << "a new machine's port is free: " << error;
    // Closing the stale handle must not free the port that `fresh` holds. If release went by port
    // name alone, the next open would give 0 instead of the sharing violation.
    old.reset();
    EXPECT_EQ(OpenError("LPT1"), kSharingViolation) << "still held by the new handle";
}

class LptCapture : public ParallelPort {
protected:
    // A one-byte port write through the support driver.
    static bool WritePort(std::uint32_t port, std::uint32_t value, devices::Device& device) {
        // The request is 12 bytes: the width in bytes at offset 0, the port at 4, the value at 8.
        // The initializer sets the width to 1 and zeroes the rest.
        std::uint8_t request[12] = {1};
        sim::put32(request, 4, port);
        sim::put32(request, 8, value);
        std::uint32_t returned = 0;
        // True means the driver accepted the write, not that it was captured: a write to 0x3F8 on
        // the default machine succeeds and leaves no record.
        return device.io_control(0x222030, request, {}, returned);
    }
    // Leaves the time out, so a test can compare against fixed port and value pairs.
    static std::vector<std::pair<std::uint32_t, int>> Captured() {
        std::vector<std::pair<std::uint32_t, int>> out;
        for (const auto& b : sim::lpt_capture()) out.emplace_back(b.port, b.value);
        return out;
    }
};

TEST_F(LptCapture, BytesWrittenToAParallelDataRegisterAreCapturedWithTheirTime) {
    auto device = kelvo_test::start_kelvo_device();
    ASSERT_TRUE(device);
    EXPECT_TRUE(sim::lpt_capture().empty());
    ASSERT_TRUE(WritePort(0x378, 0x141, *device));  // the low byte goes out
    ASSERT_TRUE(WritePort(0x3F8, 7, *device));      // the serial port: not the logger's
    ASSERT_TRUE(WritePort(0x778, 8, *device));      // the ECP registers: not the data register
    ASSERT_TRUE(WritePort(0x378, 0, *device));
    // Two of the four writes remain, in the order written: 0x141 cut to 0x41, and the zero, which
    // counts as a byte like any other.
    EXPECT_EQ(Captured(), (std::vector<std::pair<std::uint32_t, int>>{{0x378, 0x41}, {0x378, 0}}));
    auto bytes = sim::lpt_capture();
    ASSERT_EQ(bytes.size(), 2u);
    std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})");
    EXPECT_TRUE(std::regex_match(bytes[0].time, stamp)) << bytes[0].time;
    // The stamps have a fixed width with the largest unit first, so comparing text compares time.
    // Equal stamps are allowed, as both writes may fall in the same millisecond.
    EXPECT_LE(bytes[0].time, bytes[1].time);
    std::string file;
    // The capture file must hold exactly the lines of the in-memory records, in the same order.
    ASSERT_TRUE(platform::posix::read_file(sim::lpt_capture_file(machine_.dir()), file));
    EXPECT_EQ(file, sim::lpt_line(bytes[0]) + sim::lpt_line(bytes[1]));
    std::uint8_t bad[12] = {2};  // two bytes wide: refused, nothing written
    std::uint32_t returned = 0;
    EXPECT_FALSE(device->io_control(0x222030, bad, {}, returned));
    EXPECT_EQ(Captured().size(), 2u);
}

TEST_F(LptCapture, TheDataRegisterIsWhereTheParallelDeviceSits) {
    // The captured address follows the machine's parallel device: 0x3F8 counts under "lpt-at-3f8"
    // but not under "no-parallel-port", and 0x378 counts on the default machine only.
    struct Case {
        const char* profile;
        std::uint32_t port;
        bool captured;
    } cases[] = {
        {"default", 0x378, true},           {"default", 0x278, false},
        {"lpt-at-3f8", 0x3F8, true},        {"lpt-at-3f8", 0x378, false},
        {"no-parallel-port", 0x378, false}, {"no-parallel-port", 0x3F8, false},
    };
    for (const auto& c : cases) {
        Boot(c.profile);
        auto device = kelvo_test::start_kelvo_device();
        ASSERT_TRUE(device);
        // Asserted in the uncaptured rows too, so an empty capture there can't come from a write
        // that failed.
        ASSERT_TRUE(WritePort(c.port, 45, *device));
        EXPECT_EQ(Captured().size(), c.captured ? 1u : 0u)
            << c.profile << " " << std::hex << c.port;
    }
}

TEST_F(LptCapture, ABootStartsANewCapture) {
    {
        // The inner block closes this handle before the next boot.
        auto device = kelvo_test::start_kelvo_device();
        ASSERT_TRUE(device && WritePort(0x378, 1, *device));
    }
    // Without this check the empty capture after the boot would prove nothing.
    ASSERT_EQ(Captured().size(), 1u);
    Boot("default");
    EXPECT_TRUE(Captured().empty());
}

TEST(LptLine, CaptureLinesAreReadBackOrRefused) {
    auto read = sim::parse_lpt_line("2026-12-18T17:21:29.123 0x378 65");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->time, "2026-12-18T17:21:29.123");
    EXPECT_EQ(read->port, 0x378u);
    EXPECT_EQ(read->value, 65);
    // Writing the parsed record gives the same text plus a newline, which the parsed line did not
    // have.
    EXPECT_EQ(sim::lpt_line(*read), "2026-12-18T17:21:29.123 0x378 65\n");
    // Past the empty line, the rows each spoil one thing: no value, a value over 255, no 0x
    // prefix, a space for the T, no milliseconds, a stray letter in the number, and a minus sign.
    for (const char* bad :
         {"", "2026-12-18T17:21:29.123 0x378", "2026-12-18T17:21:29.123 0x378 256",
          "2026-12-18T17:21:29.123 378 65", "2026-12-18 17:21:29.123 0x378 65",
          "2026-12-18T17:21:29 0x378 65", "2026-12-18T17:21:29.123 0x378 6x5",
          "2026-12-18T17:21:29.123 0x378 -1"})
        EXPECT_FALSE(sim::parse_lpt_line(bad)) << bad;
}

}  // namespace
