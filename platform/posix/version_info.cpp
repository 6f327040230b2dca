// The version block lives in an ELF section of its own, found through the section headers.
#include "platform/version_info.h"

#include <elf.h>

#include <algorithm>
#include <cstring>

#include "posix/atomic_file.h"

namespace platform::version {
namespace {

constexpr const char* kSection = ".kelvo_version";
constexpr std::string_view kSystemFileMagic = "KELVO-SIM-VERSIONINFO\n";

template <class T>
bool read_at(const std::string& file, std::size_t offset, T& out) {
    // Checking the offset first keeps the subtraction from wrapping, and subtracting avoids an
    // offset + size sum that could overflow.
    if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

}  // namespace

// Returns the block as text, either what follows a system file's magic line or the contents of the
// named ELF section. An unreadable file, a file of another format and a missing section all give
// nullopt.
std::optional<std::string> read_version_info(const std::filesystem::path& path) {
    std::string file;
    if (!posix::read_file(path, file)) return std::nullopt;
    // The simulated machine's own system files carry their block as text.
    if (file.starts_with(kSystemFileMagic)) return file.substr(kSystemFileMagic.size());
    Elf64_Ehdr header{};
    // The section headers are read below in steps of sizeof(Elf64_Shdr), so a file declaring
    // another entry size is refused.
    if (!read_at(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return std::nullopt;
    Elf64_Shdr names{};
    // e_shstrndx is the index of the section holding the section names. With headers at 1000, 64
    // bytes each, index 3 is read at 1192.
    if (!read_at(file, header.e_shoff + std::size_t{header.e_shstrndx} * sizeof(Elf64_Shdr), names))
        return std::nullopt;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        if (!read_at(file, header.e_shoff + i * sizeof(Elf64_Shdr), section)) return std::nullopt;
        std::size_t name_at = names.sh_offset + section.sh_name;
        if (name_at >= file.size()) continue;
        // The limit stops the comparison at the file's end when a name has no terminator.
        if (std::strncmp(file.data() + name_at, kSection, file.size() - name_at) != 0) continue;
        if (section.sh_offset > file.size() || file.size() - section.sh_offset < section.sh_size)
            return std::nullopt;
        std::string block = file.substr(section.sh_offset, section.sh_size);
        // Cuts at the first NUL, dropping any padding after the text.
        block.erase(std::find(block.begin(), block.end(), '\0'), block.end());
        return block;
    }
    return std::nullopt;
}

std::optional<std::string> query_value(const std::string& block, std::string_view sub_block) {
    std::string_view rest = block;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a newline consumes the whole rest, which ends the loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        auto eq = line.find('=');
        // The first '=' splits the line, so a value may contain more of them. The first line with
        // a matching name decides the result.
        if (eq == std::string_view::npos || line.substr(0, eq) != sub_block) continue;
        std::string value(line.substr(eq + 1));
        if (sub_block != "\\VarFileInfo\\Translation") return value;
        if (value.size() != 8) return std::nullopt;
        // "040904b0": language 0x0409, code page 0x04b0, as two little-endian words.
        unsigned long both = std::strtoul(value.c_str(), nullptr, 16);
        unsigned lang = (both >> 16) & 0xFFFF, codepage = both & 0xFFFF;
        // Low byte first in each word: the example above yields the bytes 09 04 B0 04.
        return std::string{static_cast<char>(lang & 0xFF), static_cast<char>(lang >> 8),
                           static_cast<char>(codepage & 0xFF), static_cast<char>(codepage >> 8)};
    }
    return std::nullopt;
}

}  // namespace platform::version
