#include "host/msr_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace platform::host {
namespace {

// The device gives a register's bytes in the processor's order: little-endian.
std::uint64_t from_bytes(const std::array<std::byte, 8>& b) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | std::to_integer<std::uint64_t>(b[i]);
    return v;
}

std::array<std::byte, 8> to_bytes(std::uint64_t v) {
    std::array<std::byte, 8> b{};
    for (auto& byte : b) {
        byte = static_cast<std::byte>(v & 0xFF);
        v >>= 8;
    }
    return b;
}

}  // namespace

std::string msr_path(std::uint32_t cpu) {
    return "dev/cpu/" + std::to_string(cpu) + "/msr";
}

MsrDevice::~MsrDevice() {
    for (auto& [cpu, fd] : writers_)
        if (fd >= 0) ::close(fd);
}

std::uint64_t MsrDevice::offset(std::uint32_t cpu, std::uint32_t reg) {
    return files_.is_character_device(msr_path(cpu)) ? reg : stand_in_offset(reg);
}

std::optional<std::uint64_t> MsrDevice::read(std::uint32_t cpu, std::uint32_t reg) {
    std::array<std::byte, 8> bytes{};
    if (!files_.read_at(msr_path(cpu), offset(cpu, reg), bytes)) return std::nullopt;
    return from_bytes(bytes);
}

std::string MsrDevice::read_refusal(std::uint32_t cpu) {
    std::string why = files_.open_error(msr_path(cpu));
    if (!why.empty()) return "the MSR device does not open: " + why;
    if (!read(cpu, kMsrThermalStatus)) return "the MSR device does not read the registers";
    return {};
}

int MsrDevice::writer(std::uint32_t cpu, std::string& error) {
    auto it = writers_.find(cpu);
    if (it != writers_.end() && it->second >= 0) return it->second;
    int fd = ::open(files_.path(msr_path(cpu)).c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    writers_[cpu] = fd;
    return fd;
}

std::string MsrDevice::write_refusal(std::uint32_t cpu) {
    std::lock_guard lock(mutex_);
    std::string error;
    return writer(cpu, error) >= 0 ? std::string()
                                   : "the MSR device does not open for writing: " + error;
}

MsrDevice::Written MsrDevice::write_clock_modulation(std::uint32_t cpu, std::uint64_t value) {
    std::lock_guard lock(mutex_);
    std::string error;
    const int fd = writer(cpu, error);
    if (fd < 0) return {false, "/" + msr_path(cpu) + ": " + error};
    if (!found_.count(cpu)) {
        auto before = read(cpu, kMsrClockModulation);
        if (!before)
            return {false, "/" + msr_path(cpu) + ": the clock-modulation register does not read"};
        found_[cpu] = *before;
    }
    const auto bytes = to_bytes(value);
    for (;;) {
        ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(),
                               static_cast<off_t>(offset(cpu, kMsrClockModulation)));
        if (put < 0 && errno == EINTR) continue;
        if (put == static_cast<ssize_t>(bytes.size())) return {true, {}};
        return {false,
                "/" + msr_path(cpu) + ": " + (put < 0 ? std::strerror(errno) : "a short write")};
    }
}

std::optional<std::uint64_t> MsrDevice::clock_modulation_found(std::uint32_t cpu) const {
    std::lock_guard lock(mutex_);
    auto it = found_.find(cpu);
    if (it == found_.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform::host
