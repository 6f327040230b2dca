// The digital thermal sensor: each core's degrees below TjMax, read through the support driver.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// 1 with the readout stored when a valid reading was obtained; 0 leaves it unchanged.
int UpdateDigitalReadOut(std::uint32_t processor, std::uint32_t* readout);
// TjMax minus the readout, in degrees Celsius; none without a valid reading.
std::optional<int> DigitalTemperature(std::uint32_t processor);

// "%d" of the temperature, or ">%d" of TjMax without one.
std::string TemperatureText(std::optional<int> celsius);
std::string TemperatureText(bool valid, std::uint32_t readout);  // of TjMax minus the readout

// Settles g_TjMax at start-up: 1, or 0 when the TjMax register cannot be read.
int DetermineTjMax();
