// The data logger's port from a device list: which configuration counts, and its I/O address.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/port_devices.h"
#include "sensing/log_port.h"

namespace {

namespace pd = platform::port_devices;

// A device list as a test describes it.
struct FakeDevice {
    std::optional<pd::NodeStatus> node;  // nullopt: the status cannot be read
    std::optional<pd::LogicalConfig> allocated, forced, boot;
};

class FakeList : public pd::DeviceList {
public:
    explicit FakeList(std::vector<FakeDevice> devices) : devices_(std::move(devices)) {}
    std::size_t count() const override { return devices_.size(); }
    std::optional<pd::NodeStatus> node_status(std::size_t d) const override {
        return devices_[d].node;
    }
    pd::PropertyRead property(std::size_t, pd::Property) const override {
        return {pd::ERROR_INVALID_DATA, {}};
    }
    bool class_has_no_display(std::size_t) const override { return false; }
    std::optional<pd::LogicalConfig> config(std::size_t d, pd::ConfigKind kind) const override {
        const auto& f = devices_[d];
        return kind == pd::ConfigKind::Allocated ? f.allocated
               : kind == pd::ConfigKind::Forced  ? f.forced
                                                 : f.boot;
    }

private:
    std::vector<FakeDevice> devices_;
};

pd::LogicalConfig Io(std::initializer_list<std::uint64_t> bases) {
    pd::LogicalConfig c;
    for (auto b : bases) c.io.push_back({true, b, b + 7});
    return c;
}

TEST(PortResource, TheConfigurationFollowsTheDevicesProblemAndTheLastParallelRangeCounts) {
    constexpr std::uint32_t Problem = pd::DN_DISABLEABLE | pd::DN_HAS_PROBLEM;
    const pd::NodeStatus Started{pd::DN_DISABLEABLE, 0};
    pd::LogicalConfig unreadable_first = Io({0x278});
    unreadable_first.io.insert(unreadable_first.io.begin(), {false, 0x3BC, 0x3BF});
    struct Case {
        const char* name;
        FakeDevice device;
        int result;
        std::uint32_t address;
    } cases[] = {
        {"allocated", {Started, Io({0x378, 0x778}), Io({0x278}), Io({0x3BC})}, 1, 0x378},
        {"a later match replaces an earlier one", {Started, Io({0x378, 0x278}), {}, {}}, 1, 0x278},
        {"with a problem: the forced one",
         {pd::NodeStatus{Problem, 10}, Io({0x378}), Io({0x278}), Io({0x3BC})},
         1,
         0x278},
        {"with a problem and no forced one: the boot one",
         {pd::NodeStatus{Problem, 10}, Io({0x378}), {}, Io({0x3BC})},
         1,
         0x3BC},
        {"hardware disabled: not even the boot one",
         {pd::NodeStatus{Problem, 29}, Io({0x378}), {}, Io({0x3BC})},
         1,
         0},
        {"no parallel range", {Started, Io({0x3F8}), {}, {}}, 1, 0},
        {"an unreadable descriptor is skipped", {Started, unreadable_first, {}, {}}, 1, 0x278},
        {"no status", {std::nullopt, Io({0x378}), {}, {}}, 0, 0},
    };
    for (const auto& c : cases) {
        FakeList list({c.device});
        std::uint32_t address = 0;
        EXPECT_EQ(ReadPortResource(list, 0, &address), c.result) << c.name;
        EXPECT_EQ(address, c.address) << c.name;
    }
}

}  // namespace
