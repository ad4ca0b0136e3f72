#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zt {

// One comma-separated piece of an option text.
struct OptionItem {
    std::uint64_t offset = 0; // first non-space character, counted in the whole option text
    std::uint64_t length = 0;
    std::string text;         // without surrounding spaces
    bool used = false;        // claimed by some group

    // indent + offset spaces and a '^' under each character (at least one).
    void printMarker(std::ostream& out, std::uint64_t indent, bool newline) const;
};

struct OptionChoice {
    std::int32_t index = 0;
    bool valid = false;
};

// A comma-separated list of option words, asked group by group for the alternative given.
// Conflicting and unclaimed words are reported with carets under them; nothing throws, so one
// pass reports every fault of the value.
class OptionList {
public:
    explicit OptionList(const std::string& text);

    // Picks the one alternative present in the list, or defaultIndex when none is. Two matches
    // (the same word twice, or two alternatives) are a conflict: valid is false.
    OptionChoice matchGroup(std::ostream& errors, const std::string& conflictHeading,
                            const std::string& description, const char* const* alternatives,
                            std::size_t count, std::int32_t defaultIndex);

    // Reports every item no group claimed, followed by the help text; true when there were none.
    bool reportUnclaimed(std::ostream& errors, const std::string& heading);

    std::string text;
    std::vector<OptionItem> items;
    std::string helpText;
    std::int32_t errorCount = 0;

private:
    void printTextLine(std::ostream& errors, const std::string& heading) const;
};

} // namespace zt
