// The digital thermal sensor: each core's degrees below TjMax, read through the support driver.
#pragma once

#include <cstdint>
#include <string>

// 1 with the readout stored when a valid reading was obtained; 0 leaves it unchanged.
int UpdateDigitalReadOut(std::uint32_t processor, std::uint32_t* readout);

// "%d" of TjMax minus the readout, or ">%d" of TjMax without a valid reading.
std::string TemperatureText(bool valid, std::uint32_t readout);

// Settles g_TjMax at start-up: 1, or 0 when the TjMax register cannot be read.
int DetermineTjMax();
