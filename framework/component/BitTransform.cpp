#include "framework/component/BitTransform.h"

#include "framework/component/FieldExpression.h"

#include <algorithm>

namespace zt {

namespace {

std::uint64_t rangeMask(unsigned msb, unsigned lsb)
{
    const unsigned width = msb - lsb + 1;
    return width >= 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << width) - 1) << lsb;
}

std::uint64_t widthMask(unsigned width) { return width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1; }

void writeCaretReport(std::ostream& errors, const std::string& text, std::size_t position)
{
    errors << "    " << text << "\n"
           << "    " << std::string(std::min(position, text.size()), ' ') << "^---HERE\n";
}

} // namespace

struct BitTransform::CompileState {
    CompileState(std::ostream& e, const std::string& t) : errors(e), text(t) {}

    std::ostream& errors;
    const std::string& text;
    std::size_t errorCount = 0;
    std::size_t firstError = 0;
    bool sawUnrecognised = false;
    std::vector<Pair> pairs;

    // Every error is written; only the first one's position is the result.
    void report(const std::string& message, std::size_t position)
    {
        errors << message;
        writeCaretReport(errors, text, position);
        noteError(position);
    }
    void noteError(std::size_t position)
    {
        if (errorCount++ == 0) firstError = position;
    }
};

BitTransform& BitTransform::add(const std::string& symbolName, unsigned width, std::uint64_t initial,
                                std::uint8_t flags)
{
    BitTransformSymbol symbol;
    symbol.name = symbolName;
    symbol.flags = flags;
    symbol.width = static_cast<std::uint8_t>(width);
    symbols_.push_back(symbol);
    values.push_back(initial);
    return *this;
}

BitTransform& BitTransform::addSymbol(const std::string& symbolName, unsigned width, std::uint64_t initial)
{
    return add(symbolName, width, initial, BitTransformSymbol::Source | BitTransformSymbol::Destination);
}

BitTransform& BitTransform::addDestinationSymbol(const std::string& symbolName, unsigned width,
                                                 std::uint64_t initial)
{
    return add(symbolName, width, initial, BitTransformSymbol::Destination);
}

BitTransform& BitTransform::addSourceSymbol(const std::string& symbolName, unsigned width, std::uint64_t initial)
{
    return add(symbolName, width, initial, BitTransformSymbol::Source);
}

void BitTransform::reset()
{
    terms_.clear();
    assignments_.clear();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < symbols_.size(); ++i) {
        if (symbols_[i].flags & BitTransformSymbol::Constant) continue;
        symbols_[kept] = symbols_[i];
        values[kept] = values[i];
        symbols_[kept].flags &= static_cast<std::uint8_t>(~BitTransformSymbol::Written);
        symbols_[kept].unassignedMask = ~std::uint64_t{0};
        ++kept;
    }
    symbols_.resize(kept);
    values.resize(kept);
    description_.clear();
    text_.clear();
}

bool BitTransform::parse(std::ostream& errors, const std::string& text, std::size_t start, std::size_t end)
{
    const ParseResult r = compile(errors, text, start, end);
    if (!r.ok) return false;
    if (r.position == end) return true;
    errors << "Could not parse:-\n";
    writeCaretReport(errors, text, r.position);
    // A text that is only partly understood must not take effect in part.
    reset();
    return false;
}

ParseResult BitTransform::compile(std::ostream& errors, const std::string& text, std::size_t start,
                                  std::size_t end)
{
    reset();
    text_ = text;
    std::vector<FieldAssignment> parsed;
    const ParseResult syntax = parseFieldAssignmentList(errors, text, parsed, start, end);
    if (!syntax.ok) return {false, syntax.position};

    CompileState state(errors, text);
    for (const FieldAssignment& assignment : parsed) compileAssignment(state, assignment);
    if (state.errorCount) {
        if (state.sawUnrecognised) printSymbols(errors);
        reset();
        return {false, state.firstError >= text.size() ? end : state.firstError};
    }
    buildProgram(std::move(state.pairs));
    return {true, syntax.position};
}

bool BitTransform::findSymbol(CompileState& state, const FieldRef& field, std::uint8_t role, std::size_t& index)
{
    const std::string symbolName = state.text.substr(field.name.start, field.name.length);
    const auto found = std::find_if(symbols_.begin(), symbols_.end(),
                                    [&](const BitTransformSymbol& s) { return s.name == symbolName; });
    if (found != symbols_.end()) {
        index = static_cast<std::size_t>(found - symbols_.begin());
    } else if (!field.name.isNumber) {
        state.report("Unrecognized symbol name:-\n", field.name.start);
        state.sawUnrecognised = true;
        return false;
    } else {
        index = symbols_.size();
        add(symbolName, 64, field.name.value, BitTransformSymbol::Source | BitTransformSymbol::Constant);
    }
    if (!(symbols_[index].flags & role)) {
        state.report(role == BitTransformSymbol::Destination
                         ? "Symbol cannot appear on the left-hand side of an assignment:-\n"
                         : "Symbol cannot appear on the right-hand side of an assignment:-\n",
                     field.name.start);
    }
    return true;
}

bool BitTransform::resolveField(CompileState& state, const FieldRef& field, std::uint8_t role, Range& range)
{
    if (!findSymbol(state, field, role, range.symbol)) return false;
    const BitTransformSymbol& symbol = symbols_[range.symbol];
    const unsigned top = symbol.width - 1u;
    range.msb = top;
    range.lsb = 0;
    if (!field.msb.present) return true;

    bool msbValid = false;
    if (!field.msb.isNumber) {
        state.report("MSB expression has to be a numeric constant:-\n", field.msb.start);
    } else if (field.msb.value > top) {
        state.report("MSB is larger than width of symbol " + symbol.name + "[" + std::to_string(top) + ":0]:-\n",
                     field.msb.start);
    } else {
        range.msb = static_cast<unsigned>(field.msb.value);
        msbValid = true;
    }

    if (!field.lsb.present) {
        range.lsb = range.msb;
    } else if (!field.lsb.isNumber) {
        state.report("LSB expression has to be a numeric constant:-\n", field.lsb.start);
    } else if (field.lsb.value > range.msb) {
        // Not worth a message of its own when the MSB is already reported as wrong.
        if (msbValid) state.report("LSB is larger than the MSB:-\n", field.msb.start);
        else state.noteError(field.msb.start);
    } else {
        range.lsb = static_cast<unsigned>(field.lsb.value);
    }
    return true;
}

bool BitTransform::compileAssignment(CompileState& state, const FieldAssignment& assignment)
{
    const std::size_t errorsBefore = state.errorCount;
    Range left, right;
    const bool leftFound = resolveField(state, assignment.left, BitTransformSymbol::Destination, left);
    const bool rightFound = resolveField(state, assignment.right, BitTransformSymbol::Source, right);
    if (!leftFound || !rightFound || state.errorCount != errorsBefore) return false;
    const std::size_t leftName = assignment.left.name.start;

    BitTransformSymbol& source = symbols_[right.symbol];
    source.flags |= BitTransformSymbol::Read;
    const unsigned leftWidth = left.msb - left.lsb + 1;
    // A number takes the destination's width when its value fits.
    if ((source.flags & BitTransformSymbol::Constant) && right.msb == 63 && right.lsb == 0 &&
        (leftWidth >= 64 || (values[right.symbol] >> leftWidth) == 0))
        right.msb = leftWidth - 1;

    const unsigned rightWidth = right.msb - right.lsb + 1;
    bool ok = true;
    if (leftWidth != rightWidth) {
        state.report("Bitwidth on either side of assignment are different:-\n"
                     "    left side's bit width is " + std::to_string(leftWidth) + "\n" +
                         "    right side's bit width is " + std::to_string(rightWidth) + "\n",
                     leftName);
        ok = false;
    }
    BitTransformSymbol& destination = symbols_[left.symbol];
    const std::uint64_t mask = rangeMask(left.msb, left.lsb);
    if ((mask & destination.unassignedMask) != mask) {
        state.report("Assignment alters bits that have already been altered:-\n", leftName);
        ok = false;
    }
    if (!ok) return false;
    destination.unassignedMask &= ~mask;
    state.pairs.push_back({left, right});
    return true;
}

void BitTransform::appendRange(const Range& range)
{
    const BitTransformSymbol& symbol = symbols_[range.symbol];
    description_ += symbol.name;
    if (range.msb == symbol.width - 1u && range.lsb == 0) return;
    description_ += "[" + std::to_string(range.msb);
    if (range.lsb != range.msb) description_ += ":" + std::to_string(range.lsb);
    description_ += "]";
}

void BitTransform::buildProgram(std::vector<Pair> pairs)
{
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return a.destination.symbol < b.destination.symbol;
    });
    for (std::size_t i = 0; i < pairs.size();) {
        const std::size_t destination = pairs[i].destination.symbol;
        symbols_[destination].flags |= BitTransformSymbol::Written;
        BitTransformAssignment assignment;
        assignment.destination = static_cast<std::int32_t>(destination);
        assignment.keepMask = symbols_[destination].unassignedMask;
        assignment.firstTerm = terms_.size();
        for (; i < pairs.size() && pairs[i].destination.symbol == destination; ++i) {
            const Pair& pair = pairs[i];
            terms_.push_back({pair.source.symbol, rangeMask(pair.source.msb, pair.source.lsb),
                              static_cast<std::int32_t>(pair.destination.lsb) -
                                  static_cast<std::int32_t>(pair.source.lsb)});
            if (symbols_[pair.source.symbol].flags & BitTransformSymbol::Constant) continue;
            if (!description_.empty()) description_ += ", ";
            appendRange(pair.source);
            description_ += "=";
            appendRange(pair.destination);
        }
        assignment.endTerm = terms_.size();
        assignments_.push_back(assignment);
    }
}

void BitTransform::apply()
{
    for (BitTransformAssignment& a : assignments_) {
        std::uint64_t value = values[static_cast<std::size_t>(a.destination)] & a.keepMask;
        for (std::size_t t = a.firstTerm; t < a.endTerm; ++t) {
            const BitTransformTerm& term = terms_[t];
            const std::uint64_t bits = values[term.source] & term.mask;
            value |= term.shift >= 0 ? bits << term.shift : bits >> -term.shift;
        }
        a.value = value;
    }
    for (const BitTransformAssignment& a : assignments_) values[static_cast<std::size_t>(a.destination)] = a.value;
}

std::uint64_t BitTransform::alteredBits(std::size_t index) const
{
    if (index >= symbols_.size()) return 0;
    return ~symbols_[index].unassignedMask & widthMask(symbols_[index].width);
}

std::uint64_t BitTransform::usedSourceBits(std::size_t index) const
{
    std::uint64_t bits = 0;
    for (const BitTransformTerm& term : terms_)
        if (term.source == index) bits |= term.mask;
    return bits;
}

bool BitTransform::isWritten(std::size_t index) const
{
    return index < symbols_.size() && (symbols_[index].flags & BitTransformSymbol::Written);
}

bool BitTransform::isRead(std::size_t index) const
{
    return index < symbols_.size() && (symbols_[index].flags & BitTransformSymbol::Read);
}

void BitTransform::printSymbols(std::ostream& out) const
{
    struct Line {
        const char* heading;
        std::uint8_t roles;
    } const lines[] = {
        {"Destination and source symbols : ", BitTransformSymbol::Source | BitTransformSymbol::Destination},
        {"Destination only symbols       : ", BitTransformSymbol::Destination},
        {"Source symbols                 : ", BitTransformSymbol::Source},
    };
    const std::uint8_t roleBits = BitTransformSymbol::Source | BitTransformSymbol::Destination;
    for (const Line& line : lines) {
        std::string entries;
        for (const BitTransformSymbol& s : symbols_) {
            if ((s.flags & roleBits) != line.roles || (s.flags & BitTransformSymbol::Constant)) continue;
            if (!entries.empty()) entries += ", ";
            entries += s.name + "[" + std::to_string(s.width - 1) + ":0]";
        }
        if (!entries.empty()) out << line.heading << entries << "\n";
    }
}

} // namespace zt
