// A folder of a benchmark's own for its machine, made under the temporary directory (TMPDIR),
// never in a fixed place.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kelvo_bench {

// A new empty folder; without one a benchmark has no machine to run on, so it says why and stops.
inline std::filesystem::path make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror(pattern.c_str());
        std::exit(1);
    }
    return pattern;
}

}  // namespace kelvo_bench
