#include "host/acpi_tables.h"

#include "platform/files.h"

namespace platform::host {

HostTable read_acpi_table(const HostFiles& files, std::string_view signature) {
    const std::string kernel_path = "sys/firmware/acpi/tables/" + std::string(signature);
    auto read = platform::files::read_host_file(files.path(kernel_path), 1u << 20);
    if (read.bytes) return {std::move(read.bytes), {}};
    return {std::nullopt, "/" + kernel_path + " " + read.refusal};
}

}  // namespace platform::host
