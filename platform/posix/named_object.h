// The store behind named events, mutexes and sections: one file per object in the machine's
// objects folder. The file starts with a header naming the processes that hold the object open;
// the object's own memory (its payload) follows at a page-aligned offset and is mapped shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <pthread.h>

namespace platform {
namespace posix {
struct Mapping;
}

// One open handle. Closing the last handle of every process ends the object: the next open
// makes it anew.
struct NamedObject {
    explicit NamedObject(posix::Mapping* mapping) : mapping_(mapping) {}
    ~NamedObject();
    NamedObject(const NamedObject&) = delete;
    NamedObject& operator=(const NamedObject&) = delete;

    std::span<std::byte> payload() const;

    // While a thread of this process owns a robust mutex living in the payload, the kernel
    // refers to that memory when the thread ends: it must stay mapped even past the last
    // handle. Every successful acquisition pins once, every release unpins once.
    void pin();
    void unpin();

private:
    posix::Mapping* mapping_;
};

namespace posix {

enum class ObjectKind : std::uint32_t { Event = 1, Mutex = 2, Section = 3 };

struct OpenedObject {
    std::unique_ptr<NamedObject> object;  // null on failure
    bool already_existed = false;
};

// Prepares the payload of an object that is new; runs while the objects folder is locked, so
// no process ever sees it half made. Returns false when it cannot.
using InitPayload = std::function<bool(std::span<std::byte>)>;

// Opens the object `name` of `kind`, making it when no live process holds it. `size` is the
// payload size of a new object; an existing section keeps its own size. An empty name makes a
// private object nobody else can open. Fails when another kind of object holds the name.
OpenedObject open_named_object(ObjectKind kind, std::string_view name, std::size_t size,
                               const InitPayload& init);

// The processes other than this one that hold the object `name` of `kind` open, the earliest
// first; none when no live object holds the name.
std::vector<std::uint32_t> other_holders(ObjectKind kind, std::string_view name);

// Helpers shared by the payloads that synchronise.

// A process-shared robust mutex, so that a holder's death is reported instead of hanging.
bool init_robust_mutex(pthread_mutex_t* mutex, bool recursive);

// The CLOCK_MONOTONIC instant `timeout_ms` from now, so waits ignore wall-clock changes.
timespec monotonic_deadline(std::uint32_t timeout_ms);

}  // namespace posix
}  // namespace platform
