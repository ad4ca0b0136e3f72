#pragma once
// The text scripts a scripted core runs: bus reads (optionally checked), writes, waits in
// simulated time, polls, text output and the end of the run. One statement per line; "#" starts
// a comment. Parsing is all or nothing: a script with an error runs no statement at all.

#include <cstdint>
#include <string>
#include <vector>

namespace pradel::script {

enum class Op : uint8_t { Read, Write, Wait, Poll, Puts, Stop, Shutdown };

struct Statement {
    Op op = Op::Stop;
    uint32_t line = 0;
    uint32_t bytes = 0;  // access width of read, write and poll
    uint64_t address = 0;
    uint64_t value = 0;  // written, or expected by a check or a poll
    uint64_t mask = 0;   // poll
    bool check = false;  // read with "=="
    uint64_t picoseconds = 0;  // wait, or the poll's timeout
    bool timeout = false;
    std::string text;  // puts, escapes resolved
};

struct Script {
    std::string file;
    std::vector<Statement> statements;
};

// False with "FILE:LINE:COLUMN: problem" in `error`.
bool parse(const std::string& text, const std::string& file, Script& script, std::string& error);
// Reads and parses the file; a file that cannot be read is named with the reason.
bool load(const std::string& file, Script& script, std::string& error);

// The suffix that marks a script given as a core's application file.
bool isScriptFile(const std::string& file);

} // namespace pradel::script
