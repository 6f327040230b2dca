// The firmware's ACPI tables (/sys/firmware/acpi/tables/FACP and DSDT, readable by root only),
// as their bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/host_files.h"

namespace platform::host {

struct HostTable {
    std::optional<std::string> bytes;
    std::string refusal;  // why it could not be read: "/sys/firmware/acpi/tables/FACP: ..."
};

// A table by its signature ("FACP", "DSDT"), at most 1 MiB, read once when asked.
HostTable read_acpi_table(const HostFiles& files, std::string_view signature);

}  // namespace platform::host
