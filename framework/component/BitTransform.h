#pragma once

#include "framework/component/ParseResult.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zt {

struct FieldAssignment;
struct FieldRef;

struct BitTransformSymbol {
    enum Flags : std::uint8_t {
        Source = 1,      // may appear on the right-hand side
        Destination = 2, // may appear on the left-hand side
        Constant = 4,    // created from a number in the text
        Read = 0x40,     // has been read by a resolved assignment; survives reset
        Written = 0x80,  // destination of a compiled assignment
    };
    std::uint64_t unassignedMask = ~std::uint64_t{0};
    std::string name;
    std::uint8_t flags = 0;
    std::uint8_t width = 0; // 1 to 64
};

struct BitTransformTerm {
    std::size_t source = 0; // symbol index of the value read
    std::uint64_t mask = 0;
    std::int32_t shift = 0; // destination LSB minus source LSB
};

struct BitTransformAssignment {
    std::int32_t destination = 0;
    std::uint64_t keepMask = 0; // destination bits no assignment writes
    std::size_t firstTerm = 0;
    std::size_t endTerm = 0;
    std::uint64_t value = 0;
};

// Rearranges bits of named values by a text such as "dst[7:4] = src[3:0], flag = 1". The
// owner declares its symbols, parses a text once, then for every use writes the source values,
// applies, and reads back the destinations. Symbol i's value is values[i].
class BitTransform {
public:
    BitTransform& addSymbol(const std::string& symbolName, unsigned width, std::uint64_t initial = 0);
    BitTransform& addDestinationSymbol(const std::string& symbolName, unsigned width, std::uint64_t initial = 0);
    BitTransform& addSourceSymbol(const std::string& symbolName, unsigned width, std::uint64_t initial = 0);

    // True when the whole span compiled. On false the errors are written to `errors` and
    // nothing stays compiled: every destination keeps its value under apply().
    bool parse(std::ostream& errors, const std::string& text, std::size_t start = 0,
               std::size_t end = std::string::npos);
    ParseResult compile(std::ostream& errors, const std::string& text, std::size_t start = 0,
                        std::size_t end = std::string::npos);
    void reset();

    // Every destination is computed from the values as they were before the call.
    void apply();

    std::uint64_t alteredBits(std::size_t index) const;
    std::uint64_t usedSourceBits(std::size_t index) const;
    bool isWritten(std::size_t index) const;
    bool isRead(std::size_t index) const;
    void printSymbols(std::ostream& out) const;

    const std::vector<BitTransformSymbol>& symbols() const { return symbols_; }
    const std::vector<BitTransformTerm>& terms() const { return terms_; }
    const std::vector<BitTransformAssignment>& assignments() const { return assignments_; }
    const std::string& description() const { return description_; }
    const std::string& text() const { return text_; }

    std::string name; // used in conflict reports, usually the parameter's name
    std::vector<std::uint64_t> values;

private:
    struct Range {
        std::size_t symbol = 0;
        unsigned msb = 0;
        unsigned lsb = 0;
    };
    struct Pair {
        Range destination;
        Range source;
    };
    struct CompileState;

    BitTransform& add(const std::string& symbolName, unsigned width, std::uint64_t initial, std::uint8_t flags);
    bool compileAssignment(CompileState& state, const FieldAssignment& assignment);
    bool resolveField(CompileState& state, const FieldRef& field, std::uint8_t role, Range& range);
    bool findSymbol(CompileState& state, const FieldRef& field, std::uint8_t role, std::size_t& index);
    void buildProgram(std::vector<Pair> pairs);
    void appendRange(const Range& range);

    std::vector<BitTransformSymbol> symbols_;
    std::vector<BitTransformTerm> terms_;
    std::vector<BitTransformAssignment> assignments_;
    std::string description_;
    std::string text_;
};

} // namespace zt
