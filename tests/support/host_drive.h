// How the machine's programs spell a host file: on drive Z:, with backslashes.
#pragma once

#include <algorithm>
#include <string>

namespace kelvo_test {

inline std::string OnHostDrive(std::string host_path) {
    std::replace(host_path.begin(), host_path.end(), '/', '\\');
    return "Z:" + host_path;
}

}  // namespace kelvo_test
