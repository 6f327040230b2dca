// --machine DIR, as every program with a command line reads it. An empty name is a mistake in a
// script (a variable left unset), never a wish for the machine an absent option would choose.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace machine_option {

// Ends the parse with status 2 and the reason, as the programs' bad arguments do.
class EmptyMachine : public CLI::ParseError {
public:
    EmptyMachine()
        : CLI::ParseError("EmptyMachine",
                          "--machine needs the machine's directory, not an empty name", 2) {}
};

inline CLI::Validator NotEmpty() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (text.empty()) throw EmptyMachine();
            return {};
        },
        "");
}

}  // namespace machine_option
