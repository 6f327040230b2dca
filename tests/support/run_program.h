// Runs a program of ours to the end and collects what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Runs the platform's command line `kelvo_sim` with `args` on `machine`.
inline RunResult run_kelvo_sim(const std::string& kelvo_sim, const std::vector<std::string>& args,
                               const std::filesystem::path& machine) {
    std::string command = shell_quote(kelvo_sim);
    for (const auto& a : args) command += " " + shell_quote(a);
    return run_command(command + " --machine " + shell_quote(machine.string()));
}

}  // namespace kelvo_test
