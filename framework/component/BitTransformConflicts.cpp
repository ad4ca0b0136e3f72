#include "framework/component/BitTransformConflicts.h"

#include "framework/component/StringUtils.h"

#include <bitset>
#include <map>

namespace zt {

namespace {

void writeBits(std::ostream& out, std::uint64_t bits)
{
    out << (std::bitset<64>(bits).count() == 1 ? "bit " : "bits ");
    formatBitRanges(out, bits);
}

struct SourceUse {
    const std::string* destination;
    const BitTransform* transform;
    std::uint64_t mask;
};

} // namespace

bool checkDestinationConflicts(std::ostream& errors, const std::vector<const BitTransform*>& transforms)
{
    struct Seen {
        std::uint64_t bits;
        const BitTransform* transform;
    };
    std::map<std::string, std::vector<Seen>> seen;
    // Ordered by name; the list position keeps transforms of the same name apart.
    std::map<std::pair<std::string, std::size_t>, const BitTransform*> involved;
    auto involve = [&](const BitTransform* t) {
        for (std::size_t i = 0; i < transforms.size(); ++i)
            if (transforms[i] == t) {
                involved[{t->name, i}] = t;
                return;
            }
    };

    for (const BitTransform* t : transforms) {
        for (const BitTransformSymbol& symbol : t->symbols()) {
            if (!(symbol.flags & BitTransformSymbol::Destination) || !(symbol.flags & BitTransformSymbol::Written))
                continue;
            const std::uint64_t assigned = ~symbol.unassignedMask;
            std::vector<Seen>& earlier = seen[symbol.name];
            bool first = true;
            for (const Seen& e : earlier) {
                const std::uint64_t common = assigned & e.bits;
                if (!common) continue;
                if (first) {
                    errors << symbol.name << " has ";
                    writeBits(errors, assigned);
                    errors << " set by " << t->name << ".\n"
                           << "However, this conflicts with some/all bits set by other transforms:-\n";
                    involve(t);
                    first = false;
                }
                errors << "    " << e.transform->name << " conflicts on ";
                writeBits(errors, common);
                errors << "\n";
                involve(e.transform);
            }
            earlier.push_back({assigned, t});
        }
    }
    for (const auto& entry : involved) errors << entry.second->name << " is:-\n    " << entry.second->text() << "\n";
    return !involved.empty();
}

bool checkSourceConflicts(std::ostream& errors, const std::vector<SourceConflictEntry>& entries)
{
    std::map<std::string, std::vector<SourceUse>> uses;
    for (const SourceConflictEntry& entry : entries) {
        const BitTransform& t = *entry.transform;
        for (const BitTransformAssignment& a : t.assignments()) {
            const std::string& destination = t.symbols()[static_cast<std::size_t>(a.destination)].name;
            if (!entry.destinations.empty() && !entry.destinations.count(destination)) continue;
            for (std::size_t i = a.firstTerm; i < a.endTerm; ++i) {
                const BitTransformTerm& term = t.terms()[i];
                const BitTransformSymbol& source = t.symbols()[term.source];
                if (source.flags & BitTransformSymbol::Constant) continue;
                uses[source.name].push_back({&destination, &t, term.mask});
            }
        }
    }

    // Bits read by one transform conflict with bits read by the transforms before it; the
    // uses of one transform among themselves do not.
    std::map<std::string, std::uint64_t> conflicts;
    for (const auto& [source, list] : uses) {
        if (list.size() < 2) continue;
        std::uint64_t earlier = 0, current = 0, conflict = 0;
        const BitTransform* previous = nullptr;
        for (const SourceUse& use : list) {
            if (use.transform != previous) {
                earlier |= current;
                current = use.mask;
                previous = use.transform;
            } else {
                current |= use.mask;
            }
            conflict |= use.mask & earlier;
        }
        if (conflict) conflicts[source] = conflict;
    }
    if (conflicts.empty()) return false;

    errors << "Conflicts found. Some bits of the rhs symbols are used\n"
           << "by more than one transform:\n";
    for (const auto& [source, bits] : conflicts) {
        for (const SourceUse& use : uses[source]) {
            if (!(use.mask & bits)) continue;
            errors << *use.destination << " in transform " << use.transform->name << " uses bits ";
            formatBitRanges(errors, bits & use.mask);
            errors << " from " << source << "\n";
        }
    }
    return true;
}

} // namespace zt
