#include "dynamic_driver.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/os.h"
#include "platform/services.h"

namespace {

namespace svc = platform::services;

// Names longer than the fields are cut, never written past them.
void CopyName(char (&field)[64], const char* name) {
    // The field holds at most 63 characters and the terminator; a null name gives an empty field.
    std::snprintf(field, sizeof field, "%s", name ? name : "");
}

// The image's folder for the "current directory" location: the running executable's own, so
// that an image planted wherever the user started the program is never installed.
std::string ProgramDirectory() {
    return platform::files::system_path(platform::os::executable_dir().string());
}

}  // namespace

DynamicDriver::DynamicDriver(const char* service_name, const char* driver_file,
                             const char* device_path, DriverFlavour flavour)
    : m_Flavour(flavour) {
    CopyName(m_ServiceName, service_name);
    CopyName(m_DriverFile, driver_file);
    CopyName(m_DevicePath, device_path);
}

// The device is closed before the service is stopped, since an open handle can keep a driver from
// unloading. The service stays registered unless Remove was called.
DynamicDriver::~DynamicDriver() {
    if (IsOpen()) Close();
    Stop();
    m_ScmOpen = false;
}

// Any location but CurrentDirectory means the system's driver folder. There the Kelvo flavour
// registers a path relative to the Windows folder, which the system resolves for kernel drivers,
// and the other flavour spells out the full path.
std::uint32_t DynamicDriver::Install(int location) {
    std::string image;
    if (location == CurrentDirectory) {
        image = ProgramDirectory() + "\\" + m_DriverFile;
    } else if (m_Flavour == DriverFlavour::Kelvo) {
        image = std::string("System32\\DRIVERS\\") + m_DriverFile;
    } else {
        std::string windows = platform::os::windows_directory();
        if (windows.empty() || windows.back() != '\\') windows += "\\";
        image = windows + "System32\\DRIVERS\\" + m_DriverFile;
    }
    // The limit of 260 includes the terminator, so 259 characters is the longest path accepted.
    if (image.size() >= 260) return 206;  // ERROR_FILENAME_EXCED_RANGE: the path does not fit
    // Cleared first, so that a failed open leaves Start and Stop refusing.
    m_ScmOpen = false;
    if (std::uint32_t error = svc::open_manager(); error != 0) return error;
    m_ScmOpen = true;
    std::uint32_t error =
        svc::create_service({m_ServiceName, m_ServiceName, svc::kKernelDriver, svc::kDemandStart,
                             svc::kErrorNormal, image, "Extended Base"});
    // A service that already exists counts as success, so Install can be repeated.
    return error == svc::kErrorServiceExists ? 0 : error;
}

bool DynamicDriver::Start() {
    if (!m_ScmOpen || !svc::service_exists(m_ServiceName)) return false;
    std::uint32_t error = svc::start_service(m_ServiceName);
    // A driver that is already running is as good as one started now; other errors are traced.
    if (error == 0 || error == svc::kErrorServiceAlreadyRunning) return true;
    char line[128];
    std::snprintf(line, sizeof line,
                  m_Flavour == DriverFlavour::Kelvo
                      ? "DynamicDriver: Error: StartService returned : %d"
                      : "ZELKA: Error: StartService returned : %d",
                  static_cast<int>(error));
    platform::debug::output(line);
    return false;
}

bool DynamicDriver::Open() {
    std::uint32_t error = 0;
    // On a second call the earlier device is released only after the new open has returned.
    m_Device = platform::devices::open_device(m_DevicePath, error);
    return m_Device != nullptr;
}

int DynamicDriver::IoControl(std::uint32_t code, std::span<const std::uint8_t> in,
                             std::span<std::uint8_t> out, std::uint32_t* returned) {
    std::uint32_t count = 0;
    bool ok = m_Device && m_Device->io_control(code, in, out, count);
    // The count is handed back on failure too; with no device open it is 0.
    if (returned) *returned = count;
    return ok ? 1 : 0;
}

bool DynamicDriver::IsOpen() const {
    return m_Device != nullptr;
}

bool DynamicDriver::Close() {
    bool was_open = m_Device != nullptr;
    m_Device.reset();
    return was_open;
}

// Gives 0 alike for a manager not opened, a service not registered and a stop that failed.
int DynamicDriver::Stop() {
    if (!m_ScmOpen || !svc::service_exists(m_ServiceName)) return 0;
    return svc::stop_service(m_ServiceName) == 0 ? 1 : 0;
}

int DynamicDriver::Remove() {
    // Opening the manager here lets a service left by an earlier run be deleted without an Install
    // first.
    if (!m_ScmOpen) {
        if (svc::open_manager() != 0) return 0;
        m_ScmOpen = true;
    }
    if (!svc::service_exists(m_ServiceName)) return 0;
    return svc::delete_service(m_ServiceName) == 0 ? 1 : 0;
}
