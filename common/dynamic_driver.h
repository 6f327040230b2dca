// A kernel driver carried as a ".sys" file: registered as a demand-start kernel-driver service
// on the fly, started, its device opened and sent control requests, then stopped and deleted.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/devices.h"

// The two programs that carry a driver differ in where the system folder's image lies and in
// the prefix of their start-failure trace.
enum class DriverFlavour { Kelvo, Zelka };

// Location kinds of Install.
inline constexpr int SystemDriversFolder = 1;
inline constexpr int CurrentDirectory = 2;

class DynamicDriver {
public:
    DynamicDriver(const char* service_name, const char* driver_file, const char* device_path,
                  DriverFlavour flavour = DriverFlavour::Kelvo);
    virtual ~DynamicDriver();
    DynamicDriver(const DynamicDriver&) = delete;
    DynamicDriver& operator=(const DynamicDriver&) = delete;

    std::uint32_t Install(int location);  // 0, or the OS's error code
    bool Start();
    bool Open();  // the device opened
    int IoControl(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                  std::uint32_t* returned);  // 1 on success, 0 on failure
    bool IsOpen() const;
    bool Close();
    int Stop();    // non-zero on success
    int Remove();  // non-zero on success

    const char* ServiceName() const { return m_ServiceName; }

private:
    char m_DriverFile[64];
    bool m_ScmOpen = false;
    char m_DevicePath[64];
    char m_ServiceName[64];
    std::unique_ptr<platform::devices::Device> m_Device;
    DriverFlavour m_Flavour;
};
