// The driver-service class and the set-up of the support driver on the machine's services.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dynamic_driver.h"
#include "hw/hw_state.h"
#include "hw/support_driver.h"
#include "platform/files.h"
#include "platform/os.h"
#include "platform/services.h"
#include "platform/sim/faults.h"
#include "support/host_files.h"
#include "support/shell_fixture.h"

namespace {

namespace svc = platform::services;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* SystemImage = "C:\\WINDOWS\\System32\\DRIVERS\\kelvo.sys";

class SupportDriver : public kelvo_test::ShellTest {
protected:
    void PlaceSystemImage() {
        ASSERT_TRUE(kelvo_test::WriteHostFile(platform::files::host_path(SystemImage),
                                              "KELVO-SIM-DRIVER kelvo\n"));
    }
    void RegisterStale(const std::string& image) {
        ASSERT_EQ(svc::create_service({"kelvo", "kelvo", 1, 3, 1, image, "Extended Base"}), 0u);
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (auto& l : traced())
            if (l.find("KELVO") != std::string::npos ||
                l.find("DynamicDriver") != std::string::npos)
                lines.push_back(l);
        return lines;
    }
};

TEST_F(SupportDriver, TheImageBesideTheProgramIsInstalledStartedAndOpened) {
    ASSERT_EQ(SetupSupportDriver(), 1);
    auto status = svc::query_service("kelvo");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->running);
    EXPECT_EQ(status->config.display_name, "kelvo");
    EXPECT_EQ(status->config.load_order_group, "Extended Base");
    EXPECT_EQ(status->config.type, svc::kKernelDriver);
    EXPECT_EQ(status->config.start_type, svc::kDemandStart);
    EXPECT_EQ(status->config.error_control, svc::kErrorNormal);
    // The program's own folder, never the directory the user started it from.
    EXPECT_EQ(platform::files::host_path(status->config.image_path),
              platform::os::executable_dir() / "kelvo.sys");
    EXPECT_EQ(status->config.image_path.rfind("Z:\\", 0), 0u) << "on the host's drive";
    EXPECT_EQ(status->config.image_path.find('/'), std::string::npos) << status->config.image_path;
    EXPECT_TRUE(g_SupportDriver->IsOpen());
    EXPECT_FALSE(front_end_.quit_posted());
    ReleaseSupportDriver();
    EXPECT_FALSE(svc::service_exists("kelvo"));
    EXPECT_EQ(g_SupportDriver, nullptr);
}

TEST_F(SupportDriver, ARegistrationLeftFromAnEarlierRunIsUsed) {
    ASSERT_EQ(SetupSupportDriver(), 1);
    delete g_SupportDriver;  // as a crash would leave it: registered, maybe running
    g_SupportDriver = nullptr;
    ASSERT_TRUE(svc::service_exists("kelvo"));
    ASSERT_EQ(SetupSupportDriver(), 1);
    EXPECT_THAT(Lines(), IsEmpty());
    ReleaseSupportDriver();
    EXPECT_FALSE(svc::service_exists("kelvo"));
}

TEST_F(SupportDriver, AStaleImagePathFallsBackToTheSystemDriversFolder) {
    RegisterStale("C:\\gone\\kelvo.sys");
    PlaceSystemImage();
    ASSERT_EQ(SetupSupportDriver(), 1);
    EXPECT_THAT(Lines(), ElementsAre("DynamicDriver: Error: StartService returned : 2"));
    EXPECT_EQ(svc::query_service("kelvo")->config.image_path, "System32\\DRIVERS\\kelvo.sys");
    EXPECT_FALSE(front_end_.quit_posted());
}

TEST_F(SupportDriver, NoImageAnywhereFailsTheSetUpAndLeavesNoService) {
    RegisterStale("C:\\gone\\kelvo.sys");
    EXPECT_EQ(SetupSupportDriver(), 0);
    EXPECT_THAT(Lines(), ElementsAre("DynamicDriver: Error: StartService returned : 2",
                                     "DynamicDriver: Error: StartService returned : 2",
                                     "KELVO: Error Starting Support Driver\r\n"));
    EXPECT_FALSE(svc::service_exists("kelvo"));
    EXPECT_TRUE(front_end_.quit_posted());
    EXPECT_EQ(front_end_.quit_code(), 1);
}

TEST_F(SupportDriver, ADriverWithoutItsDeviceFailsWithoutATrace) {
    auto broken = platform::files::host_path("C:\\broken.sys");
    ASSERT_TRUE(kelvo_test::WriteHostFile(broken, "KELVO-SIM-DRIVER none\n"));
    RegisterStale("C:\\broken.sys");
    EXPECT_EQ(SetupSupportDriver(), 0);
    EXPECT_THAT(Lines(), IsEmpty());
    EXPECT_TRUE(front_end_.quit_posted());
    ReleaseSupportDriver();
    EXPECT_FALSE(svc::service_exists("kelvo"));
}

TEST_F(SupportDriver, AStartUpThatFailsLeavesTheServiceTableClean) {
    Tool().PerformProcessorCheck = [] { return 226u; };
    boxes_.expect("Invalid Processor\r\n\r\nTerminating Tool.", platform::ui::Answer::Ok);
    CMainDlg dialog;
    EXPECT_EQ(front_end_.run_modal(dialog), -1);
    EXPECT_TRUE(svc::list_services().empty());
}

TEST_F(SupportDriver, AFailedVersionQueryShowsTheDriverMessage) {
    std::string message =
        "Error accessing the kelvo driver\r\n\r\nMake sure that kelvo.sys is in the same directory as "
        "kelvo.exe\r\nand login an account that has Administrator privileges.";
    boxes_.expect(message, platform::ui::Answer::Ok);
    Tool().SetupSupportDriver = [] {
        int ok = SetupSupportDriver();
        platform::sim::inject_ioctl_fault(0x222004);  // every version request fails from now on
        return ok;
    };
    CMainDlg dialog;
    EXPECT_EQ(front_end_.run_modal(dialog), -1);
    EXPECT_TRUE(svc::list_services().empty());
}

TEST(DynamicDriverAlone, RequestsBeforeOpenFail) {
    kelvo_test::TempMachine machine;
    DynamicDriver driver("kelvo", "kelvo.sys", "\\\\.\\kelvo");
    std::uint8_t out[4];
    std::uint32_t returned = 7;
    EXPECT_EQ(driver.IoControl(0x222004, {}, out, &returned), 0);
    EXPECT_FALSE(driver.IsOpen());
    EXPECT_FALSE(driver.Close());
    EXPECT_EQ(driver.Stop(), 0);    // no manager opened yet
    EXPECT_EQ(driver.Remove(), 0);  // no such service
}

TEST(DynamicDriverAlone, TheLibrarysFlavourUsesTheWindowsDirectoryAndItsOwnPrefix) {
    kelvo_test::TempMachine machine;
    auto listener = platform::debug::Listener::start();
    DynamicDriver driver("Zelka", "Zelka.sys", "\\\\.\\ZELKA", DriverFlavour::Zelka);
    ASSERT_EQ(driver.Install(SystemDriversFolder), 0u);
    EXPECT_EQ(svc::query_service("Zelka")->config.image_path,
              "C:\\WINDOWS\\System32\\DRIVERS\\Zelka.sys");
    EXPECT_FALSE(driver.Start());
    auto line = listener->next(1000);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "ZELKA: Error: StartService returned : 2");
    EXPECT_EQ(driver.Remove(), 1);
}

TEST(DynamicDriverAlone, LongNamesAreCutToTheirFields) {
    kelvo_test::TempMachine machine;
    std::string long_name(100, 'n');
    DynamicDriver driver(long_name.c_str(), "kelvo.sys", "\\\\.\\kelvo");
    EXPECT_EQ(std::string(driver.ServiceName()), std::string(63, 'n'));
}

}  // namespace
