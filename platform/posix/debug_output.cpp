// Each listener owns a FIFO in the machine's debug folder; a writer puts each line into every
// FIFO it finds as one record (length, process, text) in one atomic write. A FIFO that nobody
// reads any more belongs to a listener that died: the writer removes it, and the line is lost
// without a signal to the writer. A listener that falls so far behind that its FIFO is full
// loses lines rather than stalling the writer. A listener that starts moves on a count beside
// the folder, which tells writers to look at the folder again.
#include "platform/debug_output.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/machine_dirs.h"
#include "posix/file_room.h"
#include "posix/pipe_write.h"
#include "posix/private_files.h"

namespace platform::debug {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeader = 8;            // length and process id, little-endian
constexpr std::size_t kMaxRecord = PIPE_BUF;  // writes up to this size are never interleaved
constexpr int kFifoSize = 1024 * 1024;
constexpr int kFullRetries = 20;  // times 5 ms, before a line is dropped

fs::path channel_dir() {
    fs::path dir = base::debug_dir(base::machine_dir());
    std::error_code ec;
    posix::create_private_dirs(dir, ec);
    return dir;
}

void put_u32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t get_u32(const std::string& in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

bool write_record(int fd, const std::string& record) {
    for (int attempt = 0; attempt <= kFullRetries; ++attempt) {
        ssize_t n = posix::write_without_sigpipe(fd, record.data(), record.size());
        if (n == static_cast<ssize_t>(record.size())) return true;
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        usleep(5000);
    }
    return false;
}

}  // namespace

struct Listener::Channel {
    fs::path fifo;
    int read_fd = -1;
    int keep_open_fd = -1;  // our own writer end, so that the FIFO never reads as ended
    std::string pending;
    ~Channel() {
        std::error_code ec;
        fs::remove(fifo, ec);
        if (keep_open_fd >= 0) close(keep_open_fd);
        if (read_fd >= 0) close(read_fd);
    }
};

namespace {

// Every listener's start moves on a count kept beside the machine's debug folder, in a small
// file that every writer maps: a writer looks at the folder again only when the count moved, or
// once in a while, so that a line costs no call to the host. Where the count cannot be mapped
// the writer looks every few milliseconds.
constexpr auto kLookAgainAfter = std::chrono::seconds(1);
constexpr auto kLookAgainUncounted = std::chrono::milliseconds(5);

fs::path count_file(const fs::path& machine) {
    fs::path debug = base::debug_dir(machine);
    return debug.parent_path() / (debug.filename().string() + ".listeners");
}

// The machine's count of listeners started, mapped; null where it cannot be (no machine).
std::uint64_t* map_count(const fs::path& machine) {
    int fd = posix::open_private_file(count_file(machine), O_RDWR | O_CREAT);
    if (fd < 0) return nullptr;
    constexpr off_t kSize = sizeof(std::uint64_t);
    void* map = MAP_FAILED;
    // Also under a file some program left without its block.
    if (posix::allocate_for_mapping(fd, kSize, count_file(machine)))
        map = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return map == MAP_FAILED ? nullptr : static_cast<std::uint64_t*>(map);
}

void unmap_count(std::uint64_t* count) {
    if (count) munmap(count, sizeof *count);
}

// The listeners' FIFOs, kept open while the folder is unchanged: a writer that traces every
// poll looks the folder up again only when a listener came or went.
struct Writers {
    std::mutex mutex;
    fs::path dir;
    struct timespec mtime {};
    std::vector<std::pair<fs::path, int>> fifos;
    fs::path machine;
    std::uint64_t generation = 0;    // the machine generation `machine` was found in
    std::uint64_t* count = nullptr;  // the machine's, mapped
    std::uint64_t seen = 0;          // its value at the last look
    std::chrono::steady_clock::time_point looked;

    void close_all() {
        for (auto& [path, fd] : fifos) ::close(fd);
        fifos.clear();
    }
    // Looks at the machine's folder again when a listener started, it is due, or the machine
    // changed.
    void refresh() {
        auto now = std::chrono::steady_clock::now();
        bool same = generation == base::machine_generation();
        if (same && count) {
            if (std::atomic_ref(*count).load() == seen && now - looked < kLookAgainAfter) return;
        } else if (same && now - looked < kLookAgainUncounted) {
            return;
        }
        looked = now;
        if (!same || !count) {
            unmap_count(count);
            generation = base::machine_generation();
            machine = base::machine_dir();
            count = map_count(machine);
        }
        // Read before the look, so that none is missed; a listener counted since the last look
        // is looked for even if the folder's time did not move on.
        bool started = false;
        if (count) {
            std::uint64_t now_count = std::atomic_ref(*count).load();
            started = now_count != seen;
            seen = now_count;
        }
        fs::path now_dir = base::debug_dir(machine);
        struct stat st {};
        if (::stat(now_dir.c_str(), &st) != 0) {
            close_all();
            return;
        }
        if (!started && now_dir == dir && st.st_mtim.tv_sec == mtime.tv_sec &&
            st.st_mtim.tv_nsec == mtime.tv_nsec)
            return;
        close_all();
        dir = now_dir;
        mtime = st.st_mtim;
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            int fd = ::open(it->path().c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0)
                fifos.emplace_back(it->path(), fd);
            else if (errno == ENXIO)
                fs::remove(it->path(), ec);  // nobody reads it any more
        }
    }
};

Writers& writers() {
    static Writers* w = new Writers;  // lives to the end of the process, past static destructors
    return *w;
}

// This process's id, asked of the host once (a forked child asks again).
std::atomic<std::uint32_t> g_own_pid{0};
std::uint32_t own_pid() {
    static const bool forget_on_fork = [] {
        pthread_atfork(nullptr, nullptr, [] { g_own_pid = 0; });
        return true;
    }();
    (void)forget_on_fork;
    std::uint32_t pid = g_own_pid.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = static_cast<std::uint32_t>(getpid());
        g_own_pid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

}  // namespace

bool listening() {
    Writers& w = writers();
    std::lock_guard lock(w.mutex);
    w.refresh();
    return !w.fifos.empty();
}

void output(std::string_view text) {
    Writers& w = writers();
    std::lock_guard lock(w.mutex);
    w.refresh();  // no folder: nobody listens
    if (w.fifos.empty()) return;
    text = text.substr(0, kMaxRecord - kHeader);
    std::string record(kHeader, '\0');
    put_u32(record, 0, static_cast<std::uint32_t>(text.size()));
    put_u32(record, 4, own_pid());
    record.append(text);
    for (auto it = w.fifos.begin(); it != w.fifos.end();) {
        if (write_record(it->second, record) || errno == EAGAIN) {
            ++it;
            continue;
        }
        // Its listener is gone; a FIFO left without a reader goes as at the look-up.
        std::error_code ec;
        if (errno == EPIPE) fs::remove(it->first, ec);
        ::close(it->second);
        it = w.fifos.erase(it);
    }
}

std::unique_ptr<Listener> Listener::start() {
    static std::atomic<unsigned> counter{0};
    auto channel = std::make_unique<Channel>();
    fs::path dir = channel_dir();
    std::string name = std::to_string(getpid()) + "-" + std::to_string(counter++);
    fs::path fifo = dir / name;
    if (mkfifo(fifo.c_str(), 0600) != 0) return nullptr;
    channel->fifo = fifo;
    channel->read_fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (channel->read_fd < 0) return nullptr;
    channel->keep_open_fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (channel->keep_open_fd < 0) return nullptr;
    fcntl(channel->read_fd, F_SETPIPE_SZ, kFifoSize);
    if (std::uint64_t* count = map_count(base::machine_dir())) {
        std::atomic_ref(*count).fetch_add(1);  // writers look for this FIFO at their next line
        unmap_count(count);
    }
    return std::unique_ptr<Listener>(new Listener(std::move(channel)));
}

Listener::Listener(std::unique_ptr<Channel> channel) : channel_(std::move(channel)) {}

Listener::~Listener() = default;

std::optional<Line> Listener::next(std::uint32_t timeout_ms) {
    auto& c = *channel_;
    for (;;) {
        if (c.pending.size() >= kHeader) {
            std::size_t length = get_u32(c.pending, 0);
            if (c.pending.size() >= kHeader + length) {
                Line line{get_u32(c.pending, 4), c.pending.substr(kHeader, length)};
                c.pending.erase(0, kHeader + length);
                return line;
            }
        }
        pollfd pfd{c.read_fd, POLLIN, 0};
        int wait = timeout_ms == 0xFFFFFFFF ? -1 : static_cast<int>(timeout_ms);
        if (poll(&pfd, 1, wait) <= 0) return std::nullopt;
        char buffer[65536];
        ssize_t got = ::read(c.read_fd, buffer, sizeof buffer);
        if (got <= 0) return std::nullopt;
        c.pending.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace platform::debug
