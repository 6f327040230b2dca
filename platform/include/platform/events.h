// Named events, shared by every process of the machine. An event lives while some process
// holds it open, like the OS's named objects: a process that dies lets go of its handles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "platform/wait.h"

namespace platform {

struct NamedObject;

class PLATFORM_API Event {
public:
    ~Event();
    Event(Event&&) noexcept;
    Event& operator=(Event&&) noexcept;

    bool set();
    bool reset();
    WaitResult wait(std::uint32_t timeout_ms);

private:
    friend struct EventAccess;
    explicit Event(std::unique_ptr<NamedObject> object);
    std::unique_ptr<NamedObject> object_;
};

struct CreatedEvent {
    std::unique_ptr<Event> event;  // null on failure
    bool already_existed = false;  // the name was in use: `event` refers to that event
};

PLATFORM_API CreatedEvent create_event(std::string_view name, bool manual_reset,
                                       bool initially_set);

// A process holding a named event open, and the file name of its program.
struct EventHolder {
    std::uint32_t pid = 0;
    std::string program;
};

// The processes other than this one that hold the named event open, the earliest first: one
// instance of a program tells another which program runs, and as which process. The platform's
// own call; the OS has none.
PLATFORM_API std::vector<EventHolder> other_event_holders(std::string_view name);

}  // namespace platform
