// The machine's service control manager, its devices and the support driver's stand-in.
#include "platform/services.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "platform/devices.h"
#include "platform/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/request_log.h"
#include "posix/atomic_file.h"
#include "sim/state/request_ring.h"
#include "support/temp_machine.h"

namespace {

namespace svc = platform::services;
namespace dev = platform::devices;
using kelvo_test::MachineTest;

// Takes one driver service through registration, start, stop and removal, and checks the code each
// request returns, also when it comes too early, twice or from many processes at once. The fixture
// writes driver images as short text files on the machine's C: drive, puts the path into a fixed
// configuration for the service "kelvo", and opens the device that the running driver exposes. The
// usual order is therefore Image, Config, create_service, start_service, Open. The word after the
// marker in an image selects what the start loads.
class Services : public MachineTest {
protected:
    // A driver image on the machine's C: drive.
    std::string Image(const std::string& name, const std::string& contents) {
        std::string path = "C:\\drivers\\" + name;
        auto host = platform::files::host_path(path);
        std::filesystem::create_directories(host.parent_path());
        // EXPECT, since the ASSERT macros return nothing and cannot stand in a function that
        // returns a string.
        EXPECT_TRUE(platform::posix::write_file_atomically(host, contents));
        // The machine's own form of the path goes back, because that is what a service
        // configuration holds; the host path serves only to write the file.
        return path;
    }
    svc::ServiceConfig Config(const std::string& image) {
        // Every configuration names the same service, so a test must delete one before it can
        // register another. Demand start leaves the driver stopped until start_service.
        return {"kelvo",           "kelvo", svc::kKernelDriver, svc::kDemandStart,
                svc::kErrorNormal, image,   "Extended Base"};
    }
    std::unique_ptr<dev::Device> Open() {
        std::uint32_t error = 0;
        return dev::open_device("\\\\.\\kelvo", error);
    }
    bool Version(dev::Device& d, std::uint32_t& version) {
        std::uint8_t out[4] = {};
        std::uint32_t returned = 0;
        bool ok = d.io_control(0x222004, {}, out, returned);
        // The bytes come lowest first: 05 00 02 00 gives 0x00020005. The top byte is cast before
        // its shift because a uint8_t promotes to int, where 0x80 or more shifted by 24 does not
        // fit.
        version = out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24;
        return ok;
    }
};

TEST_F(Services, TheLifeOfADriverService) {
    std::string image = Image("kelvo.sys", "KELVO-SIM-DRIVER kelvo\n");
    EXPECT_EQ(svc::start_service("kelvo"), svc::kErrorServiceDoesNotExist);
    ASSERT_EQ(svc::create_service(Config(image)), 0u);
    EXPECT_EQ(svc::create_service(Config(image)), svc::kErrorServiceExists);
    // Registered as "kelvo" and found as "KELVO": the lookup ignores case.
    auto status = svc::query_service("KELVO");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->config.image_path, image);
    EXPECT_EQ(status->config.load_order_group, "Extended Base");
    EXPECT_EQ(status->config.type, svc::kKernelDriver);
    EXPECT_EQ(status->config.start_type, svc::kDemandStart);
    EXPECT_FALSE(status->running);
    // Registration alone gives no device; that takes a running driver.
    EXPECT_FALSE(Open());
    EXPECT_EQ(svc::stop_service("kelvo"), svc::kErrorServiceNotActive);

    ASSERT_EQ(svc::start_service("kelvo"), 0u);
    EXPECT_EQ(svc::start_service("kelvo"), svc::kErrorServiceAlreadyRunning);
    EXPECT_TRUE(svc::query_service("kelvo")->running);
    auto device = Open();
    ASSERT_TRUE(device);
    std::uint32_t version = 0;
    EXPECT_TRUE(Version(*device, version));
    EXPECT_EQ(version, 0x00020005u);

    ASSERT_EQ(svc::stop_service("kelvo"), 0u);
    EXPECT_FALSE(Version(*device, version));  // its driver is gone
    EXPECT_FALSE(Open());
    ASSERT_EQ(svc::delete_service("kelvo"), 0u);
    EXPECT_FALSE(svc::service_exists("kelvo"));
    EXPECT_EQ(svc::delete_service("kelvo"), svc::kErrorServiceDoesNotExist);
}

// Runs `request` in `n` processes let go at the same moment; what each one got.
std::vector<std::uint32_t> AtOnce(int n, const std::function<std::uint32_t()>& request) {
    int go[2], results[2];
    // An empty result fails the caller's check of the size.
    if (pipe(go) != 0 || pipe(results) != 0) return {};
    std::vector<pid_t> children;
    for (int i = 0; i < n; ++i) {
        pid_t child = fork();
        if (child == 0) {
            // A pipe reports its end only when no process holds its write end. Each child must
            // drop its inherited copy, or the parent's close below would release nobody.
            close(go[1]);
            char c;
            while (read(go[0], &c, 1) < 0) {  // until the last writer closes
            }
            std::uint32_t result = request();
            // _exit keeps the child from running the fixture's teardown on the machine it shares
            // with the parent. Results of four bytes are written whole to a pipe, so those of
            // several children cannot mix.
            _exit(write(results[1], &result, sizeof result) == sizeof result ? 0 : 1);
        }
        if (child > 0) children.push_back(child);
    }
    close(go[0]);
    close(go[1]);  // all go
    // Without this close the parent would itself hold the pipe open, and the loop below would wait
    // for its timeout instead of seeing the end after the last child.
    close(results[1]);
    std::vector<std::uint32_t> got;
    pollfd in{results[0], POLLIN, 0};
    std::uint32_t result = 0;
    while (poll(&in, 1, 10000) == 1 && read(results[0], &result, sizeof result) == sizeof result)
        got.push_back(result);
    close(results[0]);
    for (pid_t child : children) waitpid(child, nullptr, 0);
    return got;
}

TEST_F(Services, ProgramsAskingAtOnceAreAnsweredOneAtATime) {
    constexpr int kPrograms = 16;
    const std::string image = Image("kelvo.sys", "KELVO-SIM-DRIVER kelvo\n");
    // As DynamicDriver installs and starts its driver.
    auto install_and_start = [&] {
        std::uint32_t created = svc::create_service(Config(image));
        // Losing the race to create is no failure here: the loser goes on to start what the winner
        // registered. Hence one process gets 0 and the other 15 hear that the service is already
        // running.
        if (created != 0 && created != svc::kErrorServiceExists) return created;
        return svc::start_service("kelvo");
    };
    struct Case {
        const char* what;
        std::function<void()> before;
        std::function<std::uint32_t()> request;
        std::uint32_t others_get;  // all but one, which gets 0
    } cases[] = {
        {"create", [] {}, [&] { return svc::create_service(Config(image)); },
         svc::kErrorServiceExists},
        {"start", [&] { ASSERT_EQ(svc::create_service(Config(image)), 0u); },
         [] { return svc::start_service("kelvo"); }, svc::kErrorServiceAlreadyRunning},
        {"install and start", [] {}, install_and_start, svc::kErrorServiceAlreadyRunning},
        {"stop",
         [&] {
             ASSERT_EQ(svc::create_service(Config(image)), 0u);
             ASSERT_EQ(svc::start_service("kelvo"), 0u);
         },
         [] { return svc::stop_service("kelvo"); }, svc::kErrorServiceNotActive},
        {"delete", [&] { ASSERT_EQ(svc::create_service(Config(image)), 0u); },
         [] { return svc::delete_service("kelvo"); }, svc::kErrorServiceDoesNotExist},
    };
    for (const auto& c : cases) {
        // Both results are ignored, since there may be nothing to stop or delete. Each case then
        // starts without the service, whatever the previous one left.
        svc::stop_service("kelvo");
        svc::delete_service("kelvo");
        c.before();
        auto got = AtOnce(kPrograms, c.request);
        ASSERT_EQ(got.size(), static_cast<std::size_t>(kPrograms)) << c.what;
        // Of 16 answers exactly one is 0 and 15 are the expected refusal, so a third kind of
        // answer fails one of the two counts.
        EXPECT_EQ(std::count(got.begin(), got.end(), 0u), 1) << c.what;
        EXPECT_EQ(std::count(got.begin(), got.end(), c.others_get), kPrograms - 1) << c.what;
        // After "delete" there is no service to look at; the other cases leave one, whose fields
        // must all come from a complete registration.
        if (auto status = svc::query_service("kelvo")) {
            EXPECT_EQ(status->config.image_path, image) << c.what << ": registered whole";
            EXPECT_EQ(status->config.display_name, "kelvo") << c.what;
        }
    }
}

TEST_F(Services, ImagesThatCannotLoadFailTheStart) {
    struct Case {
        std::string image;
        std::uint32_t error;
    } cases[] = {
        {"C:\\drivers\\missing.sys", svc::kErrorFileNotFound},
        {Image("garbage.sys", "MZ\x90\x00 not a driver"), svc::kErrorBadExeFormat},
        {Image("unknown.sys", "KELVO-SIM-DRIVER nosuchdriver\n"), svc::kErrorBadExeFormat},
    };
    for (const auto& c : cases) {
        // Creating succeeds even for a missing file, because the image is examined only at the
        // start.
        ASSERT_EQ(svc::create_service(Config(c.image)), 0u);
        EXPECT_EQ(svc::start_service("kelvo"), c.error) << c.image;
        // A failed start leaves the registration in place, and the next case needs the name free.
        EXPECT_EQ(svc::delete_service("kelvo"), 0u);
    }
}

TEST_F(Services, RelativeImagesLieUnderTheWindowsDirectory) {
    auto host = platform::files::host_path("C:\\WINDOWS\\System32\\DRIVERS\\kelvo.sys");
    ASSERT_TRUE(platform::posix::write_file_atomically(host, "KELVO-SIM-DRIVER kelvo\n"));
    ASSERT_EQ(svc::create_service(Config("System32\\DRIVERS\\kelvo.sys")), 0u);
    EXPECT_EQ(svc::start_service("kelvo"), 0u);
}

TEST_F(Services, ADriverThatExposesNoDeviceCannotBeOpened) {
    ASSERT_EQ(svc::create_service(Config(Image("broken.sys", "KELVO-SIM-DRIVER none\n"))), 0u);
    // A successful start does not promise a device: this image loads, yet the open below fails.
    EXPECT_EQ(svc::start_service("kelvo"), 0u);
    EXPECT_FALSE(Open());
}

TEST_F(Services, PoweringOffStopsTheDriversButKeepsTheRegistrations) {
    ASSERT_EQ(svc::create_service(Config(Image("kelvo.sys", "KELVO-SIM-DRIVER kelvo\n"))), 0u);
    ASSERT_EQ(svc::start_service("kelvo"), 0u);
    ASSERT_TRUE(platform::sim::power_off(machine_.dir()).ok);
    ASSERT_TRUE(platform::sim::power_on(machine_.dir()).ok);
    EXPECT_TRUE(svc::service_exists("kelvo"));
    // The service is demand-start, so powering on does not bring it back up.
    EXPECT_FALSE(svc::query_service("kelvo")->running);
    EXPECT_EQ(svc::list_services().size(), 1u);
}

TEST_F(Services, EveryRequestIsLogged) {
    ASSERT_EQ(svc::create_service(Config(Image("kelvo.sys", "KELVO-SIM-DRIVER kelvo\n"))), 0u);
    ASSERT_EQ(svc::start_service("kelvo"), 0u);
    auto device = Open();
    ASSERT_TRUE(device);
    std::uint32_t version = 0;
    Version(*device, version);
    std::uint8_t in[4] = {1, 0, 0, 0}, out[4];
    std::uint32_t returned = 0;
    device->io_control(0x222038, in, out, returned);
    std::string log = platform::sim::request_log("kelvo");
    EXPECT_NE(log.find("0x00222004 ok - 05000200\n"), std::string::npos) << log;
    EXPECT_NE(log.find("0x00222038 ok 01000000 "), std::string::npos) << log;
}

// However long a machine runs, a driver's log keeps only its latest requests, in whole lines,
// within a bound; another driver's log and a cleared one are apart from it.
TEST_F(Services, TheRequestLogKeepsTheLatestRequestsWithinItsBound) {
    ASSERT_EQ(svc::create_service(Config(Image("kelvo.sys", "KELVO-SIM-DRIVER kelvo\n"))), 0u);
    ASSERT_EQ(svc::start_service("kelvo"), 0u);
    auto device = Open();
    ASSERT_TRUE(device);
    std::uint32_t version = 0, returned = 0;
    std::uint8_t in[4] = {1, 0, 0, 0}, out[4];
    device->io_control(0x222038, in, out, returned);  // the oldest request
    // Each request takes more than four bytes of its ring: these go round it several times.
    const std::size_t requests = platform::sim::kRequestRingBytes / 4;
    for (std::size_t i = 0; i < requests; ++i) ASSERT_TRUE(Version(*device, version));
    device->io_control(0x222038, in, out, returned);  // the latest
    std::string log = platform::sim::request_log("kelvo");
    EXPECT_LT(log.size(), 2u * 1024 * 1024);
    auto lines = std::count(log.begin(), log.end(), '\n');
    EXPECT_LT(lines, static_cast<long>(requests)) << "the oldest requests are gone";
    EXPECT_GT(lines, 1000) << "the latest are kept";
    EXPECT_TRUE(log.starts_with("0x00222004 ok - 05000200\n")) << log.substr(0, 80);
    auto latest = log.find("\n0x00222038 ok 01000000 ");
    ASSERT_NE(latest, std::string::npos) << "the latest request is the last line";
    EXPECT_EQ(log.find('\n', latest + 1), log.size() - 1);
    EXPECT_EQ(log.find("0x00222038"), latest + 1) << "the oldest is gone";
    EXPECT_EQ(platform::sim::request_log("Zelka"), "") << "another driver logged nothing";
    platform::sim::clear_request_log("KELVO");  // service names ignore case
    EXPECT_EQ(platform::sim::request_log("kelvo"), "");
    ASSERT_TRUE(Version(*device, version));
    EXPECT_EQ(platform::sim::request_log("kelvo"), "0x00222004 ok - 05000200\n");
}

}  // namespace
