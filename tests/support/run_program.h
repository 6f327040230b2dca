// Runs a program of ours to the end and collects what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_machine.h"

namespace kelvo_test {

struct RunResult {
    int exit_code = -1;
    std::string out, err;
};

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `command` is already quoted; standard input is empty.
inline RunResult run_command(const std::string& command) {
    auto dir = make_temp_dir("kelvo-run");
    std::string line = command + " </dev/null >" + shell_quote((dir / "out").string()) + " 2>" +
                       shell_quote((dir / "err").string());
    int status = std::system(line.c_str());
    RunResult r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(dir / "out");
    r.err = slurp(dir / "err");
    std::filesystem::remove_all(dir);
    return r;
}

}  // namespace kelvo_test
