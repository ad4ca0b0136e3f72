#pragma once

#include <cstddef>
#include <ostream>
#include <string>

// Writes count bytes as " xx" groups, sixteen to a line; every line after the first starts
// with prefix. With reverse the last byte comes first; with lineEnd the dump ends with
// std::endl. Digits are upper case only when the stream asks for it; the stream's flags, fill
// and width are left as they were.
std::ostream& hexDump(std::ostream& out, const void* data, std::size_t count,
                      const std::string& prefix, bool reverse, bool lineEnd);

struct HexDumpRequest {
    const void* data;
    std::size_t count;
    bool reverse;
    bool lineEnd;
};

inline std::ostream& operator<<(std::ostream& out, const HexDumpRequest& request) {
    return hexDump(out, request.data, request.count, "", request.reverse, request.lineEnd);
}
