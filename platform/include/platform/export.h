// What the platform library offers to the programs and libraries that link it. The library is
// built with hidden visibility: only what is marked here is seen from outside.
#pragma once

#define PLATFORM_API __attribute__((visibility("default")))
