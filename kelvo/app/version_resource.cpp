// The version information of the monitoring program.
#include "platform/version_info.h"

// Each entry is a backslash path, an equals sign and a value; Translation names the block holding
// the strings.
PLATFORM_VERSION_INFO(
    "\\VarFileInfo\\Translation=040904b0\n"
    "\\StringFileInfo\\040904b0\\CompanyName=Orvan\n"
    "\\StringFileInfo\\040904b0\\FileDescription=Orvan® Kelvo\n"
    "\\StringFileInfo\\040904b0\\FileVersion=2, 5, 2006, 420\n"
    "\\StringFileInfo\\040904b0\\ProductVersion=2, 5, 2006, 420\n");
