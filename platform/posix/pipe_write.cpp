#include "posix/pipe_write.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace platform::posix {
namespace {

sigset_t only_sigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool sigpipe_pending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

// Takes back the SIGPIPE this thread's failed write raised, before the thread unblocks it.
void consume_sigpipe(const sigset_t& set) {
    const timespec now{0, 0};
    while (sigtimedwait(&set, nullptr, &now) < 0 && errno == EINTR) {
    }
}

}  // namespace

ssize_t write_without_sigpipe(int fd, const void* bytes, std::size_t size) {
    const sigset_t set = only_sigpipe();
    // One that was pending already is the program's own and stays.
    const bool already_pending = sigpipe_pending();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &set, &before);
    ssize_t n = ::write(fd, bytes, size);
    int error = errno;
    if (n < 0 && error == EPIPE && !already_pending) consume_sigpipe(set);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return n;
}

}  // namespace platform::posix
