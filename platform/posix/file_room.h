// Room on the disk for a file that is mapped. A page of a mapped file that is touched with no
// block behind it and no room left for one (a full disk) ends the process with SIGBUS, so the
// blocks are allocated before the file is mapped: a full disk is then a failure with a reason.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace platform::posix {

// Allocates the first `size` bytes of `fd`, the file `file` (it grows to them when shorter).
// False when they cannot be; the process's first such failure is said on standard error with
// the OS's reason ("kelvo: no room for DIR/debug.listeners: No space left on device").
bool allocate_for_mapping(int fd, off_t size, const std::filesystem::path& file);

}  // namespace platform::posix
