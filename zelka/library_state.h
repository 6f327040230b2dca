// What each process that loaded the library holds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "common/dynamic_driver.h"
#include "platform/mutexes.h"
#include "platform/os.h"
#include "platform/sections.h"
#include "shared_memory.h"

class ResumeWatcher;

struct LibraryState {
    platform::os::OsVersion Version;
    DynamicDriver* Driver = nullptr;  // created at attach, never destroyed
    std::unique_ptr<platform::Section> Section;
    std::optional<ZelkaSharedHeader> Shared;
    std::unique_ptr<platform::Mutex> FrequencyMutex;
    std::unique_ptr<ResumeWatcher> Window;  // only in the process that set the records up
    std::uint32_t DisableSync = 0;
    bool Attached = false;
};

extern LibraryState g_Library;
