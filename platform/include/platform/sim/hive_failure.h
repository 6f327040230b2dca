// Why a change of the machine's registry could not be saved, for the tools that change it.
#pragma once

#include <string>

#include "platform/export.h"

namespace platform::sim {

// Why this thread's last change of a hive (create_key, set_value, delete_key, delete_value)
// could not be saved, in the OS's words ("Permission denied"); empty when it was saved or the
// change was declined (a key or value that is not there).
PLATFORM_API std::string last_hive_failure();

}  // namespace platform::sim
