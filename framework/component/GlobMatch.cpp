#include "framework/component/GlobMatch.h"

#include <bitset>
#include <stdexcept>
#include <vector>

namespace zt {

namespace {

using ByteSet = std::bitset<256>;

unsigned byteOf(char c) { return static_cast<unsigned char>(c); }

enum class Fault { None, RunawayClass, TrailingBackslash };

// The pattern as a sequence of segments: each segment is a run of one-character matchers,
// and every segment but the first follows a star. A malformed element ends the sequence.
struct CompiledPattern {
    std::vector<std::vector<ByteSet>> segments{1};
    Fault fault = Fault::None;
};

// Reads the class whose first member is at pattern[i]; returns the index after its ']', or
// npos when it is never closed.
std::size_t readClass(const std::string& pattern, std::size_t i, ByteSet& members)
{
    bool negated = false;
    if (i < pattern.size() && pattern[i] == '!') {
        negated = true;
        ++i;
    }
    // ']' or '-' in the first position is a member; any later ']' closes the class.
    unsigned previous = 0;
    if (i < pattern.size() && (pattern[i] == ']' || pattern[i] == '-')) {
        previous = byteOf(pattern[i++]);
        members.set(previous);
    }
    while (i < pattern.size() && pattern[i] != ']') {
        // A '-' right before the closing ']' is a member; a reversed range adds nothing more.
        if (pattern[i] == '-' && i + 1 < pattern.size() && pattern[i + 1] != ']') {
            const unsigned last = byteOf(pattern[i + 1]);
            for (unsigned b = previous; b <= last; ++b) members.set(b);
            previous = last;
            i += 2;
        } else {
            previous = byteOf(pattern[i++]);
            members.set(previous);
        }
    }
    if (i >= pattern.size()) return std::string::npos;
    if (negated) members.flip();
    return i + 1;
}

CompiledPattern compile(const std::string& pattern)
{
    CompiledPattern compiled;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        ByteSet one;
        if (c == '*') {
            if (!compiled.segments.back().empty() || compiled.segments.size() == 1)
                compiled.segments.emplace_back();
            ++i;
            continue;
        }
        if (c == '?') {
            one.set();
            ++i;
        } else if (c == '[') {
            i = readClass(pattern, i + 1, one);
            if (i == std::string::npos) {
                compiled.fault = Fault::RunawayClass;
                return compiled;
            }
        } else if (c == '\\') {
            if (i + 1 == pattern.size()) {
                compiled.fault = Fault::TrailingBackslash;
                return compiled;
            }
            one.set(byteOf(pattern[i + 1]));
            i += 2;
        } else {
            one.set(byteOf(c));
            ++i;
        }
        compiled.segments.back().push_back(one);
    }
    return compiled;
}

bool matchesAt(const std::vector<ByteSet>& segment, const std::string& text, std::size_t at)
{
    if (at + segment.size() > text.size()) return false;
    for (std::size_t k = 0; k < segment.size(); ++k)
        if (!segment[k].test(byteOf(text[at + k]))) return false;
    return true;
}

// First position at or after `from` where the segment matches and ends no later than
// `lastEnd`, or npos.
std::size_t findSegment(const std::vector<ByteSet>& segment, const std::string& text,
                        std::size_t from, std::size_t lastEnd)
{
    for (std::size_t at = from; at + segment.size() <= lastEnd; ++at)
        if (matchesAt(segment, text, at)) return at;
    return std::string::npos;
}

[[noreturn]] void raise(Fault fault)
{
    if (fault == Fault::RunawayClass)
        throw std::runtime_error("In GlobStyleMatch(): Runaway ']' in pattern");
    throw std::runtime_error("In GlobStyleMatch(): '' must not be last char in pattern.");
}

} // namespace

// Every star turns the set of reachable text positions into a suffix [pos, end], so only the
// earliest match of each segment between stars matters; that keeps matching free of
// backtracking. A malformed element throws exactly when some way of matching reaches it
// (for a class, with text left to test), as a depth-first search over all ways would.
bool GlobStyleMatch(const std::string& pattern, const std::string& text)
{
    const CompiledPattern compiled = compile(pattern);
    const auto& segments = compiled.segments;
    const std::size_t last = segments.size() - 1;
    std::size_t pos = 0;
    for (std::size_t s = 0; s <= last; ++s) {
        const auto& segment = segments[s];
        const bool anchored = s == 0;
        if (s == last && compiled.fault != Fault::None) {
            // A class needs a text character left to test; a trailing backslash raises even
            // at the end of the text.
            if (compiled.fault == Fault::RunawayClass && text.empty()) return false;
            const std::size_t lastEnd = text.size() - (compiled.fault == Fault::RunawayClass ? 1 : 0);
            const bool reached = anchored ? pos + segment.size() <= lastEnd && matchesAt(segment, text, pos)
                                          : findSegment(segment, text, pos, lastEnd) != std::string::npos;
            if (reached) raise(compiled.fault);
            return false;
        }
        if (s == last) {
            if (anchored) return pos + segment.size() == text.size() && matchesAt(segment, text, pos);
            return segment.size() <= text.size() - pos &&
                   matchesAt(segment, text, text.size() - segment.size());
        }
        if (anchored) {
            if (!matchesAt(segment, text, pos)) return false;
            pos += segment.size();
        } else {
            const std::size_t at = findSegment(segment, text, pos, text.size());
            if (at == std::string::npos) return false;
            pos = at + segment.size();
        }
    }
    return false;
}

} // namespace zt
