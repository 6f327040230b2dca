#include "platform/os.h"

namespace platform::os {

// The machine's C: drive holds the Windows tree that booting lays out.
std::string windows_directory() {
    return "C:\\WINDOWS";
}

}  // namespace platform::os
