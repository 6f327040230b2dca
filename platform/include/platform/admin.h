#pragma once

namespace platform::admin {

// The user running the program is an administrator of the machine.
bool user_is_admin();

}  // namespace platform::admin
