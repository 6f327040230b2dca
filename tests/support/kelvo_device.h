// The support driver's device on the selected machine, started the way an installer would:
// its image in the system drivers folder, its service registered and started.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/devices.h"
#include "platform/files.h"
#include "platform/services.h"
#include "support/host_files.h"

namespace kelvo_test {

inline std::unique_ptr<platform::devices::Device> start_kelvo_device() {
    namespace svc = platform::services;
    auto image = platform::files::host_path("C:\\WINDOWS\\System32\\DRIVERS\\kelvo.sys");
    EXPECT_TRUE(kelvo_test::WriteHostFile(image, "KELVO-SIM-DRIVER kelvo\n"));
    EXPECT_EQ(
        svc::create_service({"kelvo", "kelvo", svc::kKernelDriver, svc::kDemandStart,
                             svc::kErrorNormal, "System32\\DRIVERS\\kelvo.sys", "Extended Base"}),
        0u);
    EXPECT_EQ(svc::start_service("kelvo"), 0u);
    std::uint32_t error = 0;
    auto device = platform::devices::open_device("\\\\.\\kelvo", error);
    EXPECT_TRUE(device) << error;
    return device;
}

}  // namespace kelvo_test
