// The parallel port that receives the selected zone's temperature, one byte per sample, for an
// external data logger.
#pragma once

#include <cstdint>
#include <string>

#include "platform/port_devices.h"

int OpenLogPort();  // 1: a port is open
void CloseLogPort();
void WriteTemperatureToPort(int degrees);

// The I/O address of the port named `port` ("LPT1") from the Ports-class devices; 0 when none
// of its ranges is a parallel port's. 0 when the device list cannot be read.
int FindParallelPortAddress(std::uint32_t* address, const std::string& port);
int ReadPortResource(const platform::port_devices::DeviceList& list, std::size_t device,
                     std::uint32_t* address);

std::uint32_t LogPortAddress();  // the address writes go to, 0 when none
bool LogPortOpen();
void ResetLogPortState();
