#pragma once

#include "framework/component/ParseResult.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zt {

// Syntax of bit-field assignment lists such as "dst[7:4] = src[3:0], flag = 1". Errors are
// written to the caller's stream as the message, the whole text and a "^-- HERE" line.

struct FieldPart {
    bool present = false;
    std::size_t start = 0;
    std::uint64_t length = 0; // blanks around the part excluded
    std::uint64_t value = 0;
    bool isNumber = false;
};

struct FieldRef {
    FieldPart name;
    FieldPart msb; // present for name[N] and name[M:L]
    FieldPart lsb; // present for name[M:L]
};

struct FieldAssignment {
    FieldRef left;
    FieldRef right;
};

struct FieldRefToken {
    bool closed = false;
    bool unclosed = false;
    bool hasName = false;
    bool hasBracketContent = false;
    bool hasColon = false;
    std::size_t nameStart = 0;
    std::uint64_t nameLength = 0;
    std::size_t msbStart = 0;
    std::uint64_t msbLength = 0;
    std::size_t lsbStart = 0;
    std::uint64_t lsbLength = 0;
    bool msbIsNumber = false;
    bool lsbIsNumber = false;
    std::uint64_t msbValue = 0;
    std::uint64_t lsbValue = 0;
    std::size_t next = 0;
};

FieldRefToken scanFieldRef(const std::string& text, std::size_t start, std::size_t end);

ParseResult parseFieldRef(std::ostream& errors, const std::string& text, FieldRef& field,
                          std::size_t start = 0, std::size_t end = std::string::npos);
ParseResult parseFieldAssignment(std::ostream& errors, const std::string& text,
                                 FieldAssignment& assignment, std::size_t start = 0,
                                 std::size_t end = std::string::npos);
// Appends each assignment; succeeds at the first character after an assignment that is not a
// comma, leaving the caller to decide whether unread text is an error.
ParseResult parseFieldAssignmentList(std::ostream& errors, const std::string& text,
                                     std::vector<FieldAssignment>& assignments,
                                     std::size_t start = 0, std::size_t end = std::string::npos);

} // namespace zt
