// A small file system of its own (tmpfs) mounted on a test's folder, to be filled for the
// behaviour on a full disk. Mounting needs root: where it is refused the test skips with the
// reason. Unmounted when it goes, before the folder is removed.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace kelvo_test {

class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& at, const std::string& size) : at_(at) {
        std::string options = "size=" + size + ",mode=0700";
        if (::mount("kelvo-test", at_.c_str(), "tmpfs", 0, options.c_str()) != 0)
            refusal_ = "a tmpfs cannot be mounted on " + at_.string() + ": " +
                       std::strerror(errno) + " (mounting needs root)";
    }
    ~SmallDisk() {
        if (mounted()) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return refusal_.empty(); }
    const std::string& refusal() const { return refusal_; }

    // Takes every block that is left with a file of its own; true once the disk said it is
    // full.
    bool fill() {
        std::ofstream out(at_ / "filling", std::ios::binary | std::ios::app);
        const std::string block(4096, 'x');
        for (int i = 0; i < 1 << 20 && out; ++i) out.write(block.data(), block.size()), out.flush();
        return !out;
    }

private:
    std::filesystem::path at_;
    std::string refusal_;
};

}  // namespace kelvo_test
