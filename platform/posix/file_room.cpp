#include "posix/file_room.h"

#include <fcntl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os.h"

namespace platform::posix {

bool allocate_for_mapping(int fd, off_t size, const std::filesystem::path& file) {
    int error = posix_fallocate(fd, 0, size);
    if (error == 0) return true;
    // Once: a writer that finds no room looks again every few milliseconds.
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
        std::string line = os::executable_path().filename().string() + ": no room for " +
                           file.string() + ": " + std::strerror(error) + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
    errno = error;
    return false;
}

}  // namespace platform::posix
