#pragma once

#include "platform/export.h"

namespace platform::admin {

// The user running the program is an administrator of the machine.
PLATFORM_API bool user_is_admin();

}  // namespace platform::admin
