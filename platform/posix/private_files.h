// The machine's own folders and files: its owner's alone, and never reached through a link, so
// that nobody can point a write of the machine at a file elsewhere. Files a user names are not
// these: a path given by the user is followed as any program would.
#pragma once

#include <filesystem>
#include <system_error>

namespace platform::posix {

// Creates `dir` and the folders missing above it, each 0700 whatever the umask. Folders already
// there are left as they are.
bool create_private_dirs(const std::filesystem::path& dir, std::error_code& ec);

// Makes `dir` and every folder below it 0700; a link found there is not followed.
void tighten_private_dirs(const std::filesystem::path& dir);

// open(2) of a file of the machine: a link at `file` is never followed. With O_CREAT, a link
// found there is removed and the file created in its place; without, the open fails (ELOOP).
// Files are created 0666 less the umask.
int open_private_file(const std::filesystem::path& file, int flags);

}  // namespace platform::posix
