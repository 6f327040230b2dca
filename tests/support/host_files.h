// A test's own reads and writes of host files (a machine's files by their host path), made with
// the standard library: the programs under test link the platform library, which keeps its
// inner file functions to itself.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace kelvo_test {

// The whole file; false when it cannot be read.
inline bool ReadHostFile(const std::filesystem::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The file made or replaced with `bytes`; false when it cannot be written.
inline bool WriteHostFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace kelvo_test
