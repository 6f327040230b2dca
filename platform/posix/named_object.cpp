#include "posix/named_object.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/machine_dirs.h"
#include "posix/atomic_file.h"
#include "posix/file_room.h"
#include "posix/private_files.h"

namespace platform {
namespace posix {

// A payload mapped into this process. Every handle of the process to the same file shares it,
// so a robust mutex has a single address here whichever handle took it.
struct Mapping {
    std::filesystem::path file;  // empty for a private object
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    std::byte* base = nullptr;
    std::size_t size = 0;
    int handles = 0;
    long pins = 0;
};

namespace {

namespace fs = std::filesystem;

constexpr std::array<char, 8> kMagic = {'K', 'E', 'L', 'V', 'O', 'O', 'B', 'J'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kMaxName = 260;  // the OS limits object names to MAX_PATH characters
constexpr std::size_t kMaxHolders = 200;
constexpr std::size_t kMaxFileName = 255;
constexpr std::size_t kKeptFileName = 200;  // of an overlong file name, before its hash
constexpr const char* kLockName = ".lock";

struct Holder {
    std::int32_t pid;
    std::uint32_t handles;
    std::uint64_t start_time;  // field 22 of /proc/<pid>/stat: tells a reused pid apart
};

struct Header {
    std::array<char, 8> magic;
    std::uint32_t version;
    std::uint32_t kind;
    std::uint64_t payload_offset;
    std::uint64_t payload_size;
    std::uint32_t name_size;
    std::uint32_t holder_count;
    std::array<char, kMaxName + 4> name;  // in full: overlong names share hashed file names
    std::array<Holder, kMaxHolders> holders;
};
static_assert(std::is_trivially_copyable_v<Header>);
static_assert(sizeof(Header) <= 4096);

constexpr std::array<ObjectKind, 3> kKinds = {ObjectKind::Event, ObjectKind::Mutex,
                                              ObjectKind::Section};

const char* kind_name(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Event:
            return "event";
        case ObjectKind::Mutex:
            return "mutex";
        case ObjectKind::Section:
            return "section";
    }
    return "object";
}

std::size_t page_size() {
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// The payload starts on a page boundary so that it can be mapped on its own.
std::uint64_t payload_offset() {
    return (sizeof(Header) + page_size() - 1) / page_size() * page_size();
}

// ---- File names ----------------------------------------------------------------------------

// Names are Windows-1252 bytes and may hold '/'; only plain ASCII letters, digits and "-_." are
// kept as they are, everything else (including '%' and '~') becomes %XX.
std::string escape(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        auto b = static_cast<unsigned char>(ch);
        bool plain = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                     b == '-' || b == '_' || b == '.';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (char ch : bytes) hash = (hash ^ static_cast<unsigned char>(ch)) * 0x100000001b3ull;
    return hash;
}

// "<kind>-<escaped name>". Too long for the file system, it keeps a prefix and a hash after a
// '~' (which escaped names never hold); the header's full name catches a collision.
std::string file_name(ObjectKind kind, std::string_view name) {
    std::string file = std::string(kind_name(kind)) + "-" + escape(name);
    if (file.size() <= kMaxFileName) return file;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(name)));
    file.resize(kKeptFileName);
    return file + "~" + hash;
}

// ---- Processes -----------------------------------------------------------------------------

struct ProcessInfo {
    bool running = false;  // a zombie holds no handles any more
    std::uint64_t start_time = 0;
};

// From /proc/<pid>/stat; nullopt when it cannot be told (the process may be alive).
std::optional<ProcessInfo> process_info(pid_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ESRCH) return ProcessInfo{};
        return std::nullopt;
    }
    char buffer[1024];  // reaches well past field 22
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR) n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n < 0) return errno == ESRCH ? std::optional(ProcessInfo{}) : std::nullopt;

    // "pid (comm) state ppid ...": the command may hold spaces and parentheses.
    std::string_view text(buffer, static_cast<std::size_t>(n));
    auto paren = text.rfind(')');
    if (paren == std::string_view::npos) return std::nullopt;
    text.remove_prefix(paren + 1);
    std::array<std::string_view, 20> fields{};  // fields 3 (state) to 22 (start time)
    std::size_t count = 0;
    while (count < fields.size()) {
        auto start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) return std::nullopt;
        text.remove_prefix(start);
        auto end = std::min(text.find(' '), text.size());
        fields[count++] = text.substr(0, end);
        text.remove_prefix(end);
    }
    ProcessInfo info;
    info.running = fields[0] != "Z" && fields[0] != "X";
    const auto& start = fields[19];
    auto [ptr, ec] = std::from_chars(start.data(), start.data() + start.size(), info.start_time);
    if (ec != std::errc{} || ptr != start.data() + start.size()) return std::nullopt;
    return info;
}

std::optional<Holder> self_holder() {
    auto info = process_info(::getpid());
    if (!info || !info->running) return std::nullopt;
    return Holder{static_cast<std::int32_t>(::getpid()), 1, info->start_time};
}

bool holder_alive(const Holder& holder) {
    if (holder.pid <= 0 || holder.handles == 0) return false;
    auto info = process_info(holder.pid);
    if (!info) return true;  // cannot tell: better keep a live object than reset it
    return info->running && info->start_time == holder.start_time;
}

// ---- Header --------------------------------------------------------------------------------

std::optional<Header> read_header(int fd) {
    Header header;
    auto* bytes = reinterpret_cast<char*>(&header);
    std::size_t done = 0;
    while (done < sizeof header) {
        ssize_t n = ::pread(fd, bytes + done, sizeof header - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    return header;
}

bool write_header(int fd, const Header& header) {
    const auto* bytes = reinterpret_cast<const char*>(&header);
    std::size_t done = 0;
    while (done < sizeof header) {
        ssize_t n = ::pwrite(fd, bytes + done, sizeof header - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

Header fresh_header(ObjectKind kind, std::string_view name, std::size_t size) {
    Header header{};
    header.magic = kMagic;
    header.version = kVersion;
    header.kind = static_cast<std::uint32_t>(kind);
    header.payload_offset = payload_offset();
    header.payload_size = size;
    header.name_size = static_cast<std::uint32_t>(name.size());
    std::copy(name.begin(), name.end(), header.name.begin());
    return header;
}

// The header describes a whole object of `kind` that this build can map.
bool well_formed(const Header& header, ObjectKind kind, int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    auto file_size = static_cast<std::uint64_t>(st.st_size);
    return header.magic == kMagic && header.version == kVersion &&
           header.kind == static_cast<std::uint32_t>(kind) &&
           header.payload_offset == payload_offset() && header.payload_size > 0 &&
           file_size >= header.payload_offset &&
           header.payload_size <= file_size - header.payload_offset &&
           header.name_size <= kMaxName && header.holder_count <= kMaxHolders;
}

bool has_name(const Header& header, std::string_view name) {
    return std::string_view(header.name.data(), header.name_size) == name;
}

// Drops the holders whose process has ended; true when a live one remains.
bool prune(Header& header) {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < header.holder_count; ++i)
        if (holder_alive(header.holders[i])) header.holders[kept++] = header.holders[i];
    header.holder_count = kept;
    return kept > 0;
}

Holder* find_holder(Header& header, const Holder& who) {
    auto* end = header.holders.data() + header.holder_count;
    auto* it = std::find_if(header.holders.data(), end, [&](const Holder& h) {
        return h.pid == who.pid && h.start_time == who.start_time;
    });
    return it == end ? nullptr : it;
}

bool add_holder(Header& header, const Holder& self) {
    if (auto* holder = find_holder(header, self)) {
        ++holder->handles;
        return true;
    }
    if (header.holder_count >= kMaxHolders) return false;
    header.holders[header.holder_count++] = self;
    return true;
}

void remove_holder(Header& header, const Holder& self) {
    auto* holder = find_holder(header, self);
    if (!holder || --holder->handles > 0) return;
    std::copy(holder + 1, header.holders.data() + header.holder_count, holder);
    --header.holder_count;
}

// ---- Mappings of this process --------------------------------------------------------------

// Never destroyed, so that handles closed by static destructors at exit still find it.
struct Registry {
    std::mutex mutex;
    std::vector<Mapping*> mappings;
};

Registry& registry() {
    static auto* instance = new Registry;
    return *instance;
}

// The mapping of the open file `fd` in this process: the existing one (and `fd` is closed), or
// a new one that keeps `fd`. Null, with `fd` closed, when it cannot be mapped.
Mapping* attach(int fd, const fs::path& file, std::size_t size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    for (auto* mapping : reg.mappings) {
        if (!mapping->file.empty() && mapping->dev == st.st_dev && mapping->ino == st.st_ino) {
            ++mapping->handles;
            ::close(fd);
            return mapping;
        }
    }
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                        static_cast<off_t>(payload_offset()));
    if (base == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    auto* mapping =
        new Mapping{file, fd, st.st_dev, st.st_ino, static_cast<std::byte*>(base), size, 1, 0};
    reg.mappings.push_back(mapping);
    return mapping;
}

// Unmaps once no handle uses the memory and no thread of ours owns a mutex in it.
void detach(Mapping* mapping) {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    if (--mapping->handles > 0 || mapping->pins > 0) return;
    std::erase(reg.mappings, mapping);
    ::munmap(mapping->base, mapping->size);
    if (mapping->fd >= 0) ::close(mapping->fd);
    delete mapping;
}

// Removes `file` when it still is the file open as `mapping`.
void unlink_if_same(const fs::path& file, const Mapping& mapping) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && st.st_dev == mapping.dev && st.st_ino == mapping.ino)
        ::unlink(file.c_str());
}

// Takes this process off the holders; the last holder gone, the object ends with its file.
void forget_holder(const Mapping& mapping) {
    auto self = self_holder();
    FileLock lock(mapping.file.parent_path() / kLockName);
    if (!self || !lock.held()) return;  // the machine's objects are gone already
    auto header = read_header(mapping.fd);
    if (!header || header->magic != kMagic || header->holder_count > kMaxHolders) return;
    remove_holder(*header, *self);
    if (!prune(*header)) {
        unlink_if_same(mapping.file, mapping);
        return;
    }
    write_header(mapping.fd, *header);
}

// ---- Opening -------------------------------------------------------------------------------

OpenedObject open_private(std::size_t size, const InitPayload& init) {
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return {};
    auto* mapping = new Mapping{{}, -1, 0, 0, static_cast<std::byte*>(base), size, 1, 0};
    if (!init({mapping->base, size})) {
        ::munmap(base, size);
        delete mapping;
        return {};
    }
    {
        auto& reg = registry();
        std::lock_guard lock(reg.mutex);
        reg.mappings.push_back(mapping);
    }
    return {std::make_unique<NamedObject>(mapping), false};
}

// True when a live object of `kind` holds `name`; a dead or damaged file is cleared away.
bool name_held(const fs::path& file, ObjectKind kind, std::string_view name) {
    int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP) ::unlink(file.c_str());  // a link is no object: it goes
    if (fd < 0) return false;
    auto header = read_header(fd);
    bool live = header && well_formed(*header, kind, fd) && prune(*header);
    ::close(fd);
    if (!live) ::unlink(file.c_str());
    return live && has_name(*header, name);
}

// The file of a live object `name`, or -1 (a dead or damaged file is removed). Fails with -2
// when the file belongs to another name whose hash is the same.
int open_live(const fs::path& file, ObjectKind kind, std::string_view name, std::size_t size,
              Header& header) {
    int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP) ::unlink(file.c_str());  // a link is no object: it goes
    if (fd < 0) return -1;
    auto existing = read_header(fd);
    bool live = existing && well_formed(*existing, kind, fd) &&
                (kind == ObjectKind::Section || existing->payload_size == size) && prune(*existing);
    if (live && !has_name(*existing, name)) {
        ::close(fd);
        return -2;
    }
    if (!live) {
        ::close(fd);
        ::unlink(file.c_str());
        return -1;
    }
    header = *existing;
    return fd;
}

// With the objects folder locked: joins the live object, or makes it anew.
OpenedObject open_locked(const fs::path& file, ObjectKind kind, std::string_view name,
                         std::size_t size, const InitPayload& init, const Holder& self) {
    Header header;
    int fd = open_live(file, kind, name, size, header);
    if (fd == -2) return {};
    bool existed = fd >= 0;
    if (!existed) {
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return {};
        header = fresh_header(kind, name, size);
        // Growing the empty file is what zero-fills the payload.
        if (!allocate_for_mapping(fd, static_cast<off_t>(payload_offset() + size), file)) {
            ::close(fd);
            ::unlink(file.c_str());
            return {};
        }
    }
    auto fail = [&](Mapping* mapping) {
        if (mapping) detach(mapping);
        if (!existed) ::unlink(file.c_str());
        return OpenedObject{};
    };
    if (!add_holder(header, self)) {
        ::close(fd);
        return fail(nullptr);
    }
    Mapping* mapping = attach(fd, file, header.payload_size);
    if (!mapping) return fail(nullptr);
    if (!write_header(mapping->fd, header)) return fail(mapping);
    // Last, as it may take a mutex: nothing may fail and unmap it afterwards.
    if (!existed && !init({mapping->base, mapping->size})) return fail(mapping);
    return {std::make_unique<NamedObject>(mapping), existed};
}

}  // namespace

OpenedObject open_named_object(ObjectKind kind, std::string_view name, std::size_t size,
                               const InitPayload& init) {
    constexpr std::uint64_t kMaxSize = std::uint64_t{1} << 40;  // keeps file offsets in range
    if (size == 0 || size > kMaxSize) return {};
    if (name.empty()) return open_private(size, init);
    if (name.size() > kMaxName) return {};
    auto self = self_holder();
    if (!self) return {};

    fs::path dir = base::objects_dir(base::machine_dir());
    std::error_code ec;
    create_private_dirs(dir, ec);
    if (ec) return {};
    // Opening and closing are serialised machine-wide, so making an object never races.
    FileLock lock(dir / kLockName);
    if (!lock.held()) return {};
    for (auto other : kKinds)
        if (other != kind && name_held(dir / file_name(other, name), other, name)) return {};
    return open_locked(dir / file_name(kind, name), kind, name, size, init, *self);
}

std::vector<std::uint32_t> other_holders(ObjectKind kind, std::string_view name) {
    if (name.empty() || name.size() > kMaxName) return {};
    fs::path dir = base::objects_dir(base::machine_dir());
    FileLock lock(dir / kLockName);  // holders join and leave under it: a header read whole
    if (!lock.held()) return {};
    int fd = ::open((dir / file_name(kind, name)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    auto header = read_header(fd);
    bool usable = header && well_formed(*header, kind, fd) && has_name(*header, name);
    ::close(fd);
    if (!usable) return {};
    std::vector<std::uint32_t> pids;
    auto self = static_cast<std::int32_t>(::getpid());
    for (std::uint32_t i = 0; i < header->holder_count; ++i)  // in the order they joined
        if (header->holders[i].pid != self && holder_alive(header->holders[i]))
            pids.push_back(static_cast<std::uint32_t>(header->holders[i].pid));
    return pids;
}

bool init_robust_mutex(pthread_mutex_t* mutex, bool recursive) {
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return false;
    int type = recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_NORMAL;
    bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
              pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
              pthread_mutexattr_settype(&attr, type) == 0 && pthread_mutex_init(mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

timespec monotonic_deadline(std::uint32_t timeout_ms) {
    timespec when{};
    clock_gettime(CLOCK_MONOTONIC, &when);
    when.tv_sec += static_cast<time_t>(timeout_ms / 1000);
    when.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (when.tv_nsec >= 1000000000L) {
        ++when.tv_sec;
        when.tv_nsec -= 1000000000L;
    }
    return when;
}

}  // namespace posix

NamedObject::~NamedObject() {
    if (!mapping_->file.empty()) posix::forget_holder(*mapping_);
    posix::detach(mapping_);
}

std::span<std::byte> NamedObject::payload() const {
    return {mapping_->base, mapping_->size};
}

void NamedObject::pin() {
    std::lock_guard lock(posix::registry().mutex);
    ++mapping_->pins;
}

void NamedObject::unpin() {
    std::lock_guard lock(posix::registry().mutex);
    --mapping_->pins;
}

}  // namespace platform
