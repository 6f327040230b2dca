// Standard output of the console program: the results lines in the terminal's encoding, or
// JSON lines. Any thread may write; each line is written whole and at once.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class CliOutput {
public:
    // `broken` is called once, on the writing thread, when standard output cannot be written.
    CliOutput(bool json, std::function<void()> broken);

    bool json() const { return json_; }
    // -q: the start-up report's lines are left out, up to its last, "Polling Period: ...".
    void LeaveOutStartUp() { quiet_ = true; }
    void ResultLine(std::string_view system_text);
    void JsonLine(const std::string& line);   // written only in JSON mode
    void Note(std::string_view system_text);  // a line for people, written only in text mode
    // A line on standard error redrawn in place below the results (only on a terminal, in
    // text mode); an empty one takes it away.
    void Status(std::string_view system_text);

private:
    void Write(const std::string& line);

    const bool json_;
    std::function<void()> broken_;
    std::mutex lock_;
    bool failed_ = false;
    bool quiet_ = false;
    bool started_up_ = false;
    const bool status_shown_ = false;  // a terminal to redraw the status on
    std::string status_;               // in the terminal's character set
};

// A message of the program itself on standard error ("kelvo-cli: ..."), in the terminal's encoding.
void CliError(std::string_view system_text);
