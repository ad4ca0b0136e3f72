#include "framework/component/FieldExpression.h"

#include "framework/component/NumberParsing.h"

#include <algorithm>

namespace zt {

namespace {

bool endsName(char c) { return isBlank(c) || c == '[' || c == ']' || c == '=' || c == ','; }

// Scans a bracket expression from `pos` up to its terminator at depth 0 (']', or also ':'
// when `colonEnds`); nested brackets belong to the expression. Returns the terminator's index
// or `stop`; `length` runs to the last non-blank character.
std::size_t scanExpression(const std::string& text, std::size_t pos, std::size_t stop,
                           bool colonEnds, std::uint64_t& length)
{
    const std::size_t begin = pos;
    int depth = 0;
    for (; pos < stop; ++pos) {
        const char c = text[pos];
        if (depth == 0 && (c == ']' || (colonEnds && c == ':'))) break;
        if (c == '[') ++depth;
        else if (c == ']') --depth;
        if (!isBlank(c)) length = pos + 1 - begin;
    }
    return pos;
}

ParseResult report(std::ostream& errors, const std::string& text, std::size_t end,
                   const char* message, std::size_t caret)
{
    caret = std::min(caret, text.size());
    errors << message << ":-\n"
           << "    " << text << "\n"
           << "    " << std::string(caret, ' ') << "^-- HERE\n";
    return {false, caret == text.size() ? end : caret};
}

void fillPart(FieldPart& part, const std::string& text, std::size_t start, std::uint64_t length)
{
    part.present = true;
    part.start = start;
    part.length = length;
    parseWholeNumber(text, start, start + length, part.isNumber, part.value);
}

} // namespace

FieldRefToken scanFieldRef(const std::string& text, std::size_t start, std::size_t end)
{
    FieldRefToken t;
    t.nameStart = t.msbStart = t.lsbStart = t.next = end;
    const std::size_t stop = std::min(end, text.size());
    std::size_t pos = skipBlanks(text, std::min(start, stop), stop);
    if (pos == stop) return t;

    t.hasName = true;
    t.nameStart = pos;
    while (pos < stop && !endsName(text[pos])) ++pos;
    t.nameLength = pos - t.nameStart;
    pos = skipBlanks(text, pos, stop);
    if (pos == stop) return t;
    if (text[pos] != '[') {
        t.next = pos;
        return t;
    }

    t.unclosed = true;
    pos = skipBlanks(text, pos + 1, stop);
    if (pos == stop) return t;
    t.hasBracketContent = true;
    t.msbStart = pos;
    pos = scanExpression(text, pos, stop, true, t.msbLength);
    if (pos == stop) return t;
    parseWholeNumber(text, t.msbStart, t.msbStart + t.msbLength, t.msbIsNumber, t.msbValue);
    if (text[pos] == ':') {
        t.hasColon = true;
        pos = skipBlanks(text, pos + 1, stop);
        if (pos == stop) return t;
        t.lsbStart = pos;
        pos = scanExpression(text, pos, stop, false, t.lsbLength);
        if (pos == stop) return t;
        parseWholeNumber(text, t.lsbStart, t.lsbStart + t.lsbLength, t.lsbIsNumber, t.lsbValue);
    } else {
        t.lsbStart = pos;
    }

    t.closed = true;
    t.unclosed = false;
    pos = skipBlanks(text, pos + 1, stop);
    t.next = pos == stop ? end : pos;
    return t;
}

ParseResult parseFieldRef(std::ostream& errors, const std::string& text, FieldRef& field,
                          std::size_t start, std::size_t end)
{
    const FieldRefToken t = scanFieldRef(text, start, end);
    if (t.unclosed) return report(errors, text, end, "Expected ']'", t.next);
    if (t.nameLength == 0) return report(errors, text, end, "Expected a field name", t.nameStart);
    fillPart(field.name, text, t.nameStart, t.nameLength);
    if (!t.closed) return {true, t.next};
    if (t.msbLength == 0)
        return report(errors, text, end, "Field's MSB expression should be non-zero in length", t.msbStart);
    fillPart(field.msb, text, t.msbStart, t.msbLength);
    if (!t.hasColon) return {true, t.next};
    if (t.lsbLength == 0)
        return report(errors, text, end, "Field's LSB expression should be non-zero in length", t.lsbStart);
    fillPart(field.lsb, text, t.lsbStart, t.lsbLength);
    return {true, t.next};
}

ParseResult parseFieldAssignment(std::ostream& errors, const std::string& text,
                                 FieldAssignment& assignment, std::size_t start, std::size_t end)
{
    const ParseResult left = parseFieldRef(errors, text, assignment.left, start, end);
    if (!left.ok) return left;
    if (left.position == end)
        return report(errors, text, end, "Expected '=' but found end of string!", std::min(end, text.size()));
    if (text[left.position] != '=') return report(errors, text, end, "Expected '='", left.position);
    return parseFieldRef(errors, text, assignment.right, left.position + 1, end);
}

ParseResult parseFieldAssignmentList(std::ostream& errors, const std::string& text,
                                     std::vector<FieldAssignment>& assignments, std::size_t start,
                                     std::size_t end)
{
    for (std::size_t pos = start;;) {
        FieldAssignment assignment;
        const ParseResult r = parseFieldAssignment(errors, text, assignment, pos, end);
        if (!r.ok) return r;
        assignments.push_back(assignment);
        if (r.position == end || text[r.position] != ',') return {true, r.position};
        pos = r.position + 1;
    }
}

} // namespace zt
