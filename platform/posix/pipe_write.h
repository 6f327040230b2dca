// Writes into a pipe or FIFO whose reader may have gone away: the write fails with EPIPE and
// the writer goes on. The signal the kernel raises for it is kept from the calling thread only;
// the process's handling of SIGPIPE stays its own (kelvo-cli ends its run on a closed output).
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform::posix {

// ::write's result and errno, but never a SIGPIPE.
ssize_t write_without_sigpipe(int fd, const void* bytes, std::size_t size);

}  // namespace platform::posix
