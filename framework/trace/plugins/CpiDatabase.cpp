#include "framework/trace/plugins/CpiDatabase.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace zt {

namespace {

const std::string DQ = "\"";
constexpr EnumInstructSet kSets[] = {EnumInstructSet::A32, EnumInstructSet::A64, EnumInstructSet::Veskel,
                                     EnumInstructSet::Rovenex};
constexpr int kMaxGroupDepth = 64;
// Groups that list the same inner group many times expand exponentially; a file that does so
// is refused rather than expanded for ever.
constexpr size_t kMaxExpandedClasses = size_t(1) << 20;
// Shared bits of prohibited patterns tried when looking for a sample opcode.
constexpr size_t kMaxSampleBits = 20;

using CPIPerClass::Utils::GetInstructionSize;

void insertNode(std::vector<ClassNode>& list, ClassNode n) {
    for (ClassNode& q : list) {
        if (q.size == n.size && contains(q.pattern, n.pattern)) {
            insertNode(q.children, std::move(n));
            return;
        }
        if (identical(q.pattern, n.pattern)) {
            q.cpi = n.cpi;
            return;
        }
    }
    std::vector<ClassNode> rebuilt;
    rebuilt.push_back(std::move(n));
    for (ClassNode& p : list) {
        if (rebuilt.front().size == p.size && contains(rebuilt.front().pattern, p.pattern))
            insertNode(rebuilt.front().children, std::move(p));
        else
            rebuilt.push_back(std::move(p));
    }
    list = std::move(rebuilt);
}

bool hasPattern(const std::vector<ClassNode>& list, const ClassDefinition& c) {
    for (const ClassNode& q : list) {
        if (identical(q.pattern, c.pattern)) return true;
        if (q.size == c.size && contains(q.pattern, c.pattern)) return hasPattern(q.children, c);
    }
    return false;
}

bool nodeBefore(const ClassNode& a, const ClassNode& b) {
    if (a.pattern.mask != b.pattern.mask) return a.pattern.mask < b.pattern.mask;
    if (a.pattern.value != b.pattern.value) return a.pattern.value < b.pattern.value;
    const auto& pa = a.pattern.prohibited;
    const auto& pb = b.pattern.prohibited;
    for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
        if (pa[i].mask != pb[i].mask) return pa[i].mask < pb[i].mask;
        if (pa[i].value != pb[i].value) return pa[i].value < pb[i].value;
    }
    return pa.size() < pb.size();
}

void sortNodes(std::vector<ClassNode>& list) {
    std::sort(list.begin(), list.end(), nodeBefore);
    for (ClassNode& n : list) sortNodes(n.children);
}

uint32_t deepestMatches(const ClassNode& n, uint32_t opcode, std::vector<std::string>& names) {
    if (!n.pattern.matches(opcode)) return 0;
    uint32_t sum = 0;
    for (const ClassNode& child : n.children) sum += deepestMatches(child, opcode, names);
    if (sum) return sum;
    names.push_back(n.name);
    return 1;
}

bool checkSubtree(const ClassNode& n, const ClassNode& root) {
    bool ok = true;
    for (const ClassNode& child : n.children) {
        if (child.size != root.size) {
            cpiReport("ERROR: Inst " + DQ + child.name + DQ + " has size " + std::to_string(child.size) +
                      " but its root is Inst " + DQ + root.name + DQ + " of size " + std::to_string(root.size) + ".");
            ok = false;
        } else if (!checkSubtree(child, root)) {
            ok = false;
        }
    }
    return ok;
}

std::string mixedName(const std::string& name, const MixInDefinition& mixIn) { return name + "_" + mixIn.suffix; }

bool forSets(EnumInstructSet set, const std::function<bool(EnumInstructSet)>& apply) {
    if (set != EnumInstructSet::Any) return apply(set);
    for (EnumInstructSet s : kSets)
        if (!apply(s)) return false;
    return true;
}

bool ApplyClassCpiForSet(CpuTypeTable& table, const ClassCpi& entry, EnumInstructSet set, const CpiDefinitions& store) {
    ClassDefinition c;
    if (!store.FindClass(entry.name, set, table.name, c)) {
        cpiReport("ERROR: Instruction Class or Group '" + entry.name + "' has no definition, when Instruction Set is '" +
                  InstructSetName(set) + "' and the CPU Type is '" + table.name + "'.");
        return false;
    }
    table.SetClassCpi(set, c.pattern, entry.cpi, entry.name, c.size);
    return true;
}

bool ExpandGroup(const GroupDefinition& group, const CpiDefinitions& store, EnumInstructSet set,
                 std::vector<std::string>& chain, int depth, const std::string& cpuType,
                 std::vector<std::string>& output) {
    if (depth > kMaxGroupDepth) {
        std::string line = "ERROR: Aparently endless group indirection detected: ";
        for (size_t i = 0; i < chain.size(); ++i) line += (i ? " contains " : "") + chain[i];
        cpiReport(line);
        return false;
    }
    for (const std::string& member : group.classNames) {
        auto found = std::find_if(store.groups.begin(), store.groups.end(), [&](const GroupDefinition& g) {
            return g.name == member && setsMatch(g.set, set) && MatchCpuType(g.cpuType, cpuType);
        });
        if (found == store.groups.end()) {
            if (output.size() >= kMaxExpandedClasses) {
                cpiReport("ERROR: Group '" + chain.front() + "' expands to more than " +
                          std::to_string(kMaxExpandedClasses) + " classes");
                return false;
            }
            output.push_back(member);
            continue;
        }
        if (std::find(chain.begin(), chain.end(), member) != chain.end()) {
            std::string line = "ERROR: Circular dependency detected: ";
            for (const std::string& name : chain) line += name + " contains ";
            cpiReport(line + member);
            return false;
        }
        chain.push_back(member);
        const bool ok = ExpandGroup(*found, store, set, chain, depth + 1, cpuType, output);
        chain.pop_back();
        if (!ok) return false;
    }
    return true;
}

bool ExpandGroupCpi(const ClassCpi& entry, EnumInstructSet set, const std::string& cpuType,
                    const CpiDefinitions& store, std::vector<std::string>& output) {
    GroupDefinition group;
    if (!store.FindGroup(entry.name, set, cpuType, group)) {
        cpiReport("ERROR: Couldn't find definition for group named:" + entry.name);
        return false;
    }
    std::vector<std::string> chain{entry.name};
    return ExpandGroup(group, store, set, chain, 0, cpuType, output);
}

bool ApplyGroupCpiForSet(CpuTypeTable& table, const ClassCpi& entry, EnumInstructSet set, const CpiDefinitions& store) {
    std::vector<std::string> output;
    if (!ExpandGroupCpi(entry, set, table.name, store, output)) {
        cpiReport("ERROR: Instruction Group '" + entry.name + "' could not be expanded, Instruction Set is '" +
                  InstructSetName(set) + "' and the CPU Type is '" + table.name + "'.");
        return false;
    }
    for (const std::string& name : output) {
        ClassDefinition c;
        if (!store.FindClass(name, set, table.name, c)) {
            cpiReport("ERROR: Instruction Class '" + name + "' has no definition, when Instruction Set is '" +
                      InstructSetName(set) + "' and the CPU Type is '" + table.name + "'.");
            return false;
        }
        if (!table.HasClass(set, c)) table.SetClassCpi(set, c.pattern, entry.cpi, c.name, c.size);
    }
    return true;
}

bool FindSampleOpcode(const CpuTypeTable& table, const ClassDefinition& c) {
    // Clusters: connected groups of prohibited patterns whose masks overlap.
    std::vector<std::vector<ProhibitedPattern>> clusters;
    for (const ProhibitedPattern& p : c.pattern.prohibited) {
        std::vector<ProhibitedPattern> joined{p};
        std::vector<std::vector<ProhibitedPattern>> kept;
        for (auto& cluster : clusters) {
            const bool overlaps = std::any_of(cluster.begin(), cluster.end(),
                                              [&](const ProhibitedPattern& q) { return (q.mask & p.mask) != 0; });
            if (overlaps)
                joined.insert(joined.begin(), cluster.begin(), cluster.end());
            else
                kept.push_back(std::move(cluster));
        }
        kept.push_back(std::move(joined));
        clusters = std::move(kept);
    }
    uint32_t sample = c.pattern.value;
    for (const auto& cluster : clusters) {
        uint32_t seen = 0, shared = 0;
        for (const ProhibitedPattern& p : cluster) {
            shared |= seen & p.mask;
            seen |= p.mask;
        }
        const uint32_t unique = seen & ~shared;
        uint32_t base = 0;
        for (const ProhibitedPattern& p : cluster) base |= p.mask & ~p.value & unique;
        std::vector<uint32_t> positions;
        for (uint32_t bit = 0; bit < 32; ++bit)
            if (shared & (1u << bit)) positions.push_back(bit);
        bool found = false;
        const uint64_t combinations = uint64_t(1) << std::min(positions.size(), kMaxSampleBits);
        for (uint64_t i = 0; i < combinations && !found; ++i) {
            uint32_t candidate = base;
            for (size_t k = 0; k < positions.size(); ++k)
                if (i & (uint64_t(1) << k)) candidate |= 1u << positions[k];
            const bool hit = std::any_of(cluster.begin(), cluster.end(), [&](const ProhibitedPattern& p) {
                return (candidate & p.mask) == p.value;
            });
            if (!hit) {
                sample |= candidate;
                found = true;
            }
        }
        if (!found) {
            cpiReport("ERROR: Couldn't find an opcode which could match this instruction.");
            return false;
        }
    }
    return table.CheckOpcode(sample, c.set);
}

bool CheckClassOpcodes(const CpuTypeTable& table, const CpiDefinitions& store) {
    bool ok = true;
    for (const ClassDefinition& c : store.classes) {
        const auto& prohibited = c.pattern.prohibited;
        bool disjoint = true;
        uint32_t seen = 0;
        for (const ProhibitedPattern& p : prohibited) {
            if (seen & p.mask) disjoint = false;
            seen |= p.mask;
        }
        bool passed;
        if (disjoint) {
            uint32_t sample = c.pattern.value;
            for (const ProhibitedPattern& p : prohibited) sample |= p.mask & ~p.value;
            passed = table.CheckOpcode(sample, c.set);
        } else {
            passed = FindSampleOpcode(table, c);
        }
        ok = passed && ok;
    }
    return ok;
}

bool MixClass(const ClassDefinition& c, const MixInDefinition& mixIn, CpiDefinitions& store) {
    const std::string derivedName = mixedName(c.name, mixIn);
    if (c.pattern.mask & mixIn.mask) {
        cpiReport("Unable to Mix " + DQ + mixIn.name + DQ + " with the Class " + DQ + c.name + DQ +
                  " as their Mask|Value conflicit.");
        return false;
    }
    ClassDefinition derived = c;
    derived.name = derivedName;
    derived.pattern.mask = c.pattern.mask | mixIn.mask;
    derived.pattern.value = c.pattern.value | mixIn.value;
    for (ProhibitedPattern& p : derived.pattern.prohibited) {
        p.mask &= ~mixIn.mask;
        p.value &= ~mixIn.mask;
    }
    ClassDefinition existing;
    if (store.FindClass(derivedName, c.set, c.cpuType, existing)) {
        if (identical(existing.pattern, derived.pattern)) return true;
        cpiReport("There already exists an Instruction Class " + DQ + derivedName + DQ +
                  " which conflicts with the Mixed Class formed from Instruction Class " + DQ + c.name + DQ +
                  " and MixInType " + DQ + mixIn.name + DQ);
        return false;
    }
    if (!store.AddClass(derived)) {
        cpiReport("Unable to Mix " + DQ + mixIn.name + DQ + " with the Class " + DQ + c.name + DQ +
                  " (See above in the error log)");
        return false;
    }
    return true;
}

// chain: the groups being mixed, outermost first; a group met again would recurse without end.
bool MixGroup(const GroupDefinition& group, const MixInDefinition& mixIn, CpiDefinitions& store,
              const CpiDefinitions* outer, std::vector<std::string>& chain) {
    const std::string derivedName = mixedName(group.name, mixIn);
    GroupDefinition existing;
    if (store.FindGroup(derivedName, group.set, group.cpuType, existing)) return true;
    if (std::find(chain.begin(), chain.end(), group.name) != chain.end()) {
        std::string line = "ERROR: Circular dependency detected: ";
        for (const std::string& name : chain) line += name + " contains ";
        cpiReport(line + group.name);
        return false;
    }
    if (chain.size() > kMaxGroupDepth) {
        std::string line = "ERROR: Aparently endless group indirection detected: ";
        for (const std::string& name : chain) line += name + " contains ";
        cpiReport(line + group.name);
        return false;
    }
    chain.push_back(group.name);
    std::vector<std::string> members;
    for (const std::string& member : group.classNames) {
        ClassDefinition c;
        if (store.FindClass(member, group.set, group.cpuType, c) ||
            (outer && outer->FindClass(member, group.set, group.cpuType, c))) {
            if (!MixClass(c, mixIn, store)) return false;
            members.push_back(mixedName(c.name, mixIn));
            continue;
        }
        GroupDefinition inner;
        if (!store.FindGroup(member, group.set, group.cpuType, inner) &&
            !(outer && outer->FindGroup(member, group.set, group.cpuType, inner))) {
            cpiReport("No definition for the group named:" + DQ + member + DQ);
            return false;
        }
        if (!MixGroup(inner, mixIn, store, outer, chain)) return false;
        members.push_back(mixedName(inner.name, mixIn));
    }
    chain.pop_back();
    if (!store.AddGroup(GroupDefinition{derivedName, members, {}, group.set, group.cpuType})) {
        cpiReport("Unable to Mix " + DQ + mixIn.name + DQ + " with the Group " + DQ + group.name + DQ +
                  " (See above in the error log)");
        return false;
    }
    return true;
}

}  // namespace

CpuTypeTable CpuTypeTable::CreateFrom(const CpuTypeTable& generic, const std::string& name) {
    CpuTypeTable table = generic;
    table.name = name;
    return table;
}

void CpuTypeTable::SetDefaultCpi(double cpi, EnumInstructSet set) {
    if (set == EnumInstructSet::Any) {
        for (InstructionSetTable& t : sets) t.defaultCpi = cpi;
    } else if (set < 4) {
        sets[set].defaultCpi = cpi;
    }
}

void CpuTypeTable::SetClassCpi(EnumInstructSet set, const ClassPattern& pattern, double cpi,
                               const std::string& className, uint32_t size) {
    if (set >= 4) return;
    insertNode(sets[set].roots, ClassNode{pattern, cpi, className, {}, size});
}

bool CpuTypeTable::HasClass(EnumInstructSet set, const ClassDefinition& c) const {
    return set < 4 && hasPattern(sets[set].roots, c);
}

double CpuTypeTable::LookupCpi(uint32_t opcode, EnumInstructSet set) const {
    const uint32_t size = GetInstructionSize(opcode, set);
    if (set >= 4) return 1.0;
    const InstructionSetTable& table = sets[set];
    for (const ClassNode& root : table.roots) {
        if (root.size != size || !root.pattern.matches(opcode)) continue;
        const ClassNode* node = &root;
        for (bool descended = true; descended;) {
            descended = false;
            for (const ClassNode& child : node->children) {
                if (child.pattern.matches(opcode)) {
                    node = &child;
                    descended = true;
                    break;
                }
            }
        }
        return node->cpi;
    }
    return table.defaultCpi;
}

bool CpuTypeTable::CheckOpcode(uint32_t opcode, EnumInstructSet set) const {
    if (set == EnumInstructSet::Any) {
        bool ok = true;
        for (EnumInstructSet s : kSets) ok = CheckOpcode(opcode, s) && ok;
        return ok;
    }
    const uint32_t size = GetInstructionSize(opcode, set);
    if (set >= 4) return true;
    std::vector<std::string> names;
    uint32_t total = 0;
    for (const ClassNode& root : sets[set].roots)
        if (root.size == size) total += deepestMatches(root, opcode, names);
    if (total <= 1) return true;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", opcode);
    std::string line = std::string("ERROR: Instruction with opcode:0x") + hex +
                       " maps to multiple instruction classes in instruction set " + DQ + InstructSetName(set) + DQ +
                       " (";
    for (size_t i = 0; i < names.size(); ++i) line += (i ? "," : "") + DQ + names[i] + DQ;
    cpiReport(line + ")");
    return false;
}

void CpuTypeTable::Finalize() {
    for (InstructionSetTable& t : sets) sortNodes(t.roots);
}

bool CpuTypeTable::CheckSizes() const {
    bool ok = true;
    for (const InstructionSetTable& t : sets)
        for (const ClassNode& root : t.roots) ok = checkSubtree(root, root) && ok;
    return ok;
}

const CpuTypeTable& CpiDatabase::FindTable(const std::string& name) const {
    for (const CpuTypeTable& t : tables)
        if (t.name == name) return t;
    return generic;
}

CpuTypeTable& CpiDatabase::FindOrCreateTable(const std::string& name) {
    for (CpuTypeTable& t : tables)
        if (t.name == name) return t;
    tables.push_back(CpuTypeTable::CreateFrom(generic, name));
    return tables.back();
}

bool CpiDatabase::MatchCpuInstance(const std::string& instanceName, std::string& cpuType) const {
    for (const CpuMapping& m : mappings) {
        if (!m.Matches(instanceName)) continue;
        std::printf("CPIPerClassPlugin:%s matched %s (mapped to %s)\n", instanceName.c_str(), m.pattern.c_str(),
                    m.cpuType.c_str());
        std::fflush(stdout);
        cpuType = m.cpuType;
        return true;
    }
    return false;
}

bool CpiDatabase::Build(const CpiDefinitions& store) {
    for (const DefaultCpi& d : store.defaultCpis) {
        if (d.cpuType == "*") {
            generic.SetDefaultCpi(d.cpi, d.set);
            for (CpuTypeTable& t : tables) t.SetDefaultCpi(d.cpi, d.set);
        } else {
            FindOrCreateTable(d.cpuType).SetDefaultCpi(d.cpi, d.set);
        }
    }
    std::vector<ClassCpi> classEntries, groupEntries;
    for (const ClassCpi& e : store.classCpis) {
        const bool isGroup = std::any_of(store.groups.begin(), store.groups.end(), [&](const GroupDefinition& g) {
            return g.name == e.name && setsMatch(g.set, e.set) && MatchCpuType(g.cpuType, e.cpuType);
        });
        (isGroup ? groupEntries : classEntries).push_back(e);
    }
    auto applyAll = [&](const std::vector<ClassCpi>& entries,
                        bool (*perSet)(CpuTypeTable&, const ClassCpi&, EnumInstructSet, const CpiDefinitions&)) {
        for (const ClassCpi& e : entries) {
            auto apply = [&](CpuTypeTable& table) {
                return forSets(e.set, [&](EnumInstructSet s) { return perSet(table, e, s, store); });
            };
            if (e.cpuType == "*") {
                if (!apply(generic)) return false;
                for (CpuTypeTable& t : tables)
                    if (!apply(t)) return false;
            } else if (!apply(FindOrCreateTable(e.cpuType))) {
                return false;
            }
        }
        return true;
    };
    if (!applyAll(classEntries, &ApplyClassCpiForSet)) return false;
    if (!applyAll(groupEntries, &ApplyGroupCpiForSet)) return false;
    generic.Finalize();
    for (CpuTypeTable& t : tables) t.Finalize();
    bool ok = generic.CheckSizes();
    for (const CpuTypeTable& t : tables) ok = t.CheckSizes() && ok;
    if (!ok) return false;
    ok = CheckClassOpcodes(generic, store);
    for (const CpuTypeTable& t : tables) ok = CheckClassOpcodes(t, store) && ok;
    if (!ok) return false;
    mappings.insert(mappings.end(), store.cpuMappings.begin(), store.cpuMappings.end());
    return true;
}

bool ApplyMixIns(CpiDefinitions& store, const CpiDefinitions* outer) {
    const std::vector<GroupDefinition> groups = store.groups;
    for (const GroupDefinition& group : groups) {
        for (const std::string& mixName : group.mixInNames) {
            auto mixIn = std::find_if(store.mixIns.begin(), store.mixIns.end(),
                                      [&](const MixInDefinition& m) { return m.name == mixName; });
            if (mixIn == store.mixIns.end()) {
                cpiReport("ERROR: Unable to find a definition for the Mix type:" + mixName);
                return false;
            }
            const MixInDefinition m = *mixIn;  // AddClass may grow the list
            std::vector<std::string> chain;
            if (!MixGroup(group, m, store, outer, chain)) return false;
        }
    }
    return true;
}

}  // namespace zt
