// Named events, shared by every process of the machine. An event lives while some process
// holds it open, like the OS's named objects: a process that dies lets go of its handles.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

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

}  // namespace platform
