#include "framework/trace/plugins/CpiDefinitions.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace zt {

namespace {

const std::string DQ = "\"";

[[noreturn]] void brokenSet() {
    cpiReport("Unknown Enum Instruction Set Value");
    throw std::runtime_error("Error with broken CPIPerClass::Utils::EnumInstructSet values");
}

bool samePatterns(const std::vector<ProhibitedPattern>& a, const std::vector<ProhibitedPattern>& b) {
    if (a.size() != b.size()) return false;
    for (const ProhibitedPattern& p : a)
        if (std::find(b.begin(), b.end(), p) == b.end()) return false;
    return true;
}

bool related(const ProhibitedPattern& p, const ProhibitedPattern& r) {
    return ((p.mask & r.mask) == p.mask && (r.value & p.mask) == p.value) ||
           ((p.mask & r.mask) == r.mask && (p.value & r.mask) == r.value);
}

}  // namespace

void cpiReport(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

const char* InstructSetName(EnumInstructSet set) {
    switch (set) {
    case EnumInstructSet::A32:
        return "A32";
    case EnumInstructSet::A64:
        return "A64";
    case EnumInstructSet::Veskel:
        return "Veskel";
    case EnumInstructSet::Rovenex:
        return "Rovenex";
    case EnumInstructSet::Invalid:
        return "MAX Instruct Set (alias Invalid Instruct Set)";
    case EnumInstructSet::Any:
        return "*";
    }
    brokenSet();
}

EnumInstructSet InstructSetFromName(const std::string& text) {
    if (text == "*") return EnumInstructSet::Any;
    if (text == "A32") return EnumInstructSet::A32;
    if (text == "A64") return EnumInstructSet::A64;
    if (text == "Veskel" || text == "T32") return EnumInstructSet::Veskel;
    if (text == "Rovenex") return EnumInstructSet::Rovenex;
    cpiReport("Unknown Instruction Set : '" + text + "'");
    return EnumInstructSet::Invalid;
}

bool setsMatch(EnumInstructSet a, EnumInstructSet b) {
    return a == b || a == EnumInstructSet::Any || b == EnumInstructSet::Any;
}

bool MatchCpuType(const std::string& a, const std::string& b) { return a == "*" || b == "*" || a == b; }

bool identical(const ClassPattern& a, const ClassPattern& b) {
    return a.mask == b.mask && a.value == b.value && samePatterns(a.prohibited, b.prohibited);
}

bool contains(const ClassPattern& q, const ClassPattern& n) {
    if ((q.mask & n.mask) != q.mask || (n.value & q.mask) != q.value) return false;
    for (const ProhibitedPattern& p : q.prohibited) {
        const bool hasRelated = std::any_of(n.prohibited.begin(), n.prohibited.end(),
                                            [&](const ProhibitedPattern& r) { return related(p, r); });
        if (!hasRelated && (n.mask & p.mask & p.value) == (n.mask & p.mask & n.value)) return false;
    }
    return !identical(q, n);
}

bool CpuMapping::Matches(const std::string& name) const {
    size_t star = pattern.find('*');
    if (star == std::string::npos) return pattern == name;
    if (name.compare(0, star, pattern, 0, star) != 0 || name.size() < star) return false;
    size_t p = star;
    while (star != std::string::npos) {
        const size_t next = pattern.find('*', star + 1);
        const std::string segment = pattern.substr(star + 1, next == std::string::npos ? std::string::npos : next - star - 1);
        if (next == std::string::npos && segment.empty()) return true;  // ends with "*"
        const size_t at = name.find(segment, p);
        if (at == std::string::npos) return false;
        p = at + segment.size();
        star = next;
    }
    return p == name.size();
}

const std::vector<std::string>& builtInCpuTypes() {
    static const std::vector<std::string> names{
        "VyxTalvoJ4CT",    "VyxZelvaneK2CT",  "VyxZelvaneK2CT_Core", "VyxTalvoJ3CT",   "VyxTalvoJ7CT",
        "VyxZelvaneK1CT",  "VyxZelvaneK4CT",  "VyxZelvaneK5CT",      "VyxZelvaneK7CT", "VyxZelvaneK8CT",
        "VyxOrmaS2CT",     "VyxOrmaS3CT",     "VyxOrmaS5CT",         "VyxOrmaS7CT",    "VyxKerunN1CT",
        "VyxKerunN2CT",    "VyxKerunV1CT",    "VyxKerunV2CT",        "VyxKerunE1CT",
    };
    return names;
}

}  // namespace zt

namespace CPIPerClass {
namespace Utils {

using zt::cpiReport;

uint32_t GetInstructionSize(uint32_t opcode, EnumInstructSet set) {
    switch (set) {
    case EnumInstructSet::A32:
    case EnumInstructSet::A64:
    case EnumInstructSet::Any:
        return 4;
    case EnumInstructSet::Veskel:
    case EnumInstructSet::Rovenex: {
        const uint32_t top = opcode & 0xF8000000u;
        return top == 0xE8000000u || top == 0xF0000000u || top == 0xF8000000u ? 4 : 2;
    }
    case EnumInstructSet::Invalid:
        cpiReport(
            "CPIPerClass::Utils::GetInstructionSize() called with unknown Instruction Set:MAX Instruct Set (alias "
            "Invalid Instruct Set)");
        return 4;
    }
    zt::InstructSetName(set);  // throws for a corrupt value
    return 4;
}

uint32_t GetInstructionSize(uint32_t mask, uint32_t value, const std::vector<zt::ProhibitedPattern>& prohibited,
                            const std::string& setText) {
    if (setText == "*" || setText == "A32" || setText == "A64") return 4;
    if (setText == "Veskel" || setText == "Rovenex" || setText == "T32") {
        const bool upper = (mask & 0xFFFF0000u) != 0 ||
                           std::any_of(prohibited.begin(), prohibited.end(),
                                       [](const zt::ProhibitedPattern& p) { return (p.mask & 0xFFFF0000u) != 0; });
        if (!upper) return 2;
        for (uint32_t prefix : {0xE8000000u, 0xF0000000u, 0xF8000000u}) {
            if ((prefix & mask & 0xF8000000u) != (value & 0xF8000000u)) continue;
            const bool excluded = std::any_of(prohibited.begin(), prohibited.end(), [&](const zt::ProhibitedPattern& p) {
                return (p.mask & 0xF8000000u) != 0 && (p.mask & 0xF8000000u & prefix) == (p.value & 0xF8000000u);
            });
            if (!excluded) return 4;
        }
        cpiReport("CPIPerClass:Utils::GetInstructionSize() mis-identified a instruction as being a 32-bit instruction");
        return 2;
    }
    cpiReport("Unknown Instruction Set : '" + setText + "'");
    cpiReport("CPIPerClass::Utils::GetInstructionSize() called with unknown Instruction Set:" + setText);
    return 4;
}

}  // namespace Utils
}  // namespace CPIPerClass

namespace zt {

bool CpiDefinitions::AddClass(const std::string& name, uint32_t mask, uint32_t value,
                              const std::vector<ProhibitedPattern>& prohibited, const std::string& setText,
                              const std::string& cpuType, uint32_t size) {
    const EnumInstructSet set = InstructSetFromName(setText);
    if (set == EnumInstructSet::Invalid) return false;
    return AddClass(ClassDefinition{name, ClassPattern{mask, value, prohibited}, set, cpuType, size});
}

bool CpiDefinitions::AddClass(const ClassDefinition& c) {
    if (!IsKnownCpuType(c.cpuType)) return false;
    if ((c.pattern.mask & c.pattern.value) != c.pattern.value) {
        cpiReport("ERROR: The Value isn't masked by the Mask");
        return false;
    }
    for (const ProhibitedPattern& p : c.pattern.prohibited) {
        if ((p.mask & p.value) != p.value) {
            cpiReport("ERROR: The prohibited value isn't masked by the prohibited mask");
            return false;
        }
        if ((c.pattern.mask & p.mask) != 0) {
            cpiReport("ERROR: The Value Mask and Prohibited Mask have bits in common.");
            return false;
        }
    }
    if (!IsNameFree({c.name, c.set, c.cpuType})) {
        cpiReport("ERROR: The same name " + DQ + c.name + DQ + " is used within the same instruction set and CPU type.");
        return false;
    }
    for (const ClassDefinition& q : classes) {
        if (setsMatch(q.set, c.set) && MatchCpuType(q.cpuType, c.cpuType) && identical(q.pattern, c.pattern)) {
            cpiReport("Error: Instruction class " + DQ + c.name + DQ + " has the same encoding as " + DQ + q.name + DQ +
                      " for the same instruction set and cpu type.");
            return false;
        }
    }
    classes.push_back(c);
    definedNames.push_back({c.name, c.set, c.cpuType});
    return true;
}

bool CpiDefinitions::AddGroup(const std::string& name, const std::vector<std::string>& classNames,
                              const std::string& setText, const std::string& cpuType,
                              const std::vector<std::string>& mixInNames) {
    const EnumInstructSet set = InstructSetFromName(setText);
    if (set == EnumInstructSet::Invalid) return false;
    return AddGroup(GroupDefinition{name, classNames, mixInNames, set, cpuType});
}

bool CpiDefinitions::AddGroup(const GroupDefinition& g) {
    if (!IsKnownCpuType(g.cpuType)) return false;
    if (!IsNameFree({g.name, g.set, g.cpuType})) {
        cpiReport("ERROR: The same name " + DQ + g.name + DQ + " is used within the same instruction set and CPU type.");
        return false;
    }
    groups.push_back(g);
    definedNames.push_back({g.name, g.set, g.cpuType});
    return true;
}

bool CpiDefinitions::AddMixIn(const std::string& name, uint32_t mask, uint32_t value, const std::string& suffix) {
    return AddMixIn(MixInDefinition{name, suffix, mask, value});
}

bool CpiDefinitions::AddMixIn(const MixInDefinition& m) {
    if (!IsNameFree({m.name, EnumInstructSet::Any, "*"})) {
        cpiReport("ERROR: The same name " + DQ + m.name + DQ + " is used for a Mix-In as already exists.");
        return false;
    }
    if ((m.value & m.mask) != m.value) {
        cpiReport("ERROR: The Value isn't masked by the Mask");
        return false;
    }
    mixIns.push_back(m);
    definedNames.push_back({m.name, EnumInstructSet::Any, "*"});
    return true;
}

bool CpiDefinitions::AddCpuType(const std::string& name, const std::vector<std::string>& setTexts) {
    for (const std::string& text : setTexts)
        if (InstructSetFromName(text) == EnumInstructSet::Invalid) return false;
    cpuTypes.push_back({name});
    return true;
}

bool CpiDefinitions::AddClassCpi(const std::string& name, const std::string& setText, const std::string& cpuType,
                                 double cpi) {
    const EnumInstructSet set = InstructSetFromName(setText);
    if (set == EnumInstructSet::Invalid || !IsKnownCpuType(cpuType)) return false;
    classCpis.push_back({name, set, cpuType, cpi});
    return true;
}

bool CpiDefinitions::AddDefaultCpi(const std::string& setText, const std::string& cpuType, double cpi) {
    const EnumInstructSet set = InstructSetFromName(setText);
    if (set == EnumInstructSet::Invalid || !IsKnownCpuType(cpuType)) return false;
    defaultCpis.push_back({set, cpuType, cpi});
    return true;
}

bool CpiDefinitions::AddCpuMapping(const std::string& pattern, const std::string& cpuType) {
    if (!IsKnownCpuType(cpuType)) return false;
    if (cpuType == "*") {
        cpiReport("ERROR: Nonsense to MapCPU to * (any) CPU");
        return false;
    }
    cpuMappings.push_back({pattern, cpuType});
    return true;
}

bool CpiDefinitions::IsNameFree(const DefinedName& name) const {
    return std::none_of(definedNames.begin(), definedNames.end(), [&](const DefinedName& d) {
        return setsMatch(d.set, name.set) && MatchCpuType(d.cpuType, name.cpuType) && d.name == name.name;
    });
}

bool CpiDefinitions::IsKnownCpuType(const std::string& name) const {
    if (name == "*") return true;
    const auto& builtIn = builtInCpuTypes();
    if (std::find(builtIn.begin(), builtIn.end(), name) != builtIn.end()) return true;
    for (const CpuTypeDefinition& t : cpuTypes)
        if (t.name == name) return true;
    cpiReport("Unknown Cpu Type: '" + name + "' (Any user defined CPU Types must be defined before use)");
    return false;
}

bool CpiDefinitions::FindClass(const std::string& name, EnumInstructSet set, const std::string& cpuType,
                               ClassDefinition& out) const {
    for (const ClassDefinition& c : classes) {
        if (setsMatch(c.set, set) && MatchCpuType(c.cpuType, cpuType) && c.name == name) {
            out = c;
            return true;
        }
    }
    return false;
}

bool CpiDefinitions::FindGroup(const std::string& name, EnumInstructSet set, const std::string& cpuType,
                               GroupDefinition& out) const {
    for (const GroupDefinition& g : groups) {
        if (setsMatch(g.set, set) && MatchCpuType(g.cpuType, cpuType) && g.name == name) {
            out = g;
            return true;
        }
    }
    return false;
}

bool CpiDefinitions::Merge(const CpiDefinitions& included) {
    cpuTypes.insert(cpuTypes.end(), included.cpuTypes.begin(), included.cpuTypes.end());
    defaultCpis.insert(defaultCpis.end(), included.defaultCpis.begin(), included.defaultCpis.end());
    for (const ClassDefinition& c : included.classes)
        if (!AddClass(c)) return false;
    for (const GroupDefinition& g : included.groups)
        if (!AddGroup(g)) return false;
    for (const MixInDefinition& m : included.mixIns)
        if (!AddMixIn(m)) return false;
    classCpis.insert(classCpis.end(), included.classCpis.begin(), included.classCpis.end());
    cpuMappings.insert(cpuMappings.end(), included.cpuMappings.begin(), included.cpuMappings.end());
    return true;
}

bool CpiDefinitions::SortAndCheck() {
    auto rank = [](EnumInstructSet set, const std::string& cpuType) {
        return (set == EnumInstructSet::Any ? 0 : 2) + (cpuType == "*" ? 0 : 1);
    };
    std::stable_sort(defaultCpis.begin(), defaultCpis.end(), [&](const DefaultCpi& a, const DefaultCpi& b) {
        return rank(a.set, a.cpuType) < rank(b.set, b.cpuType);
    });
    std::stable_sort(classCpis.begin(), classCpis.end(), [&](const ClassCpi& a, const ClassCpi& b) {
        return rank(a.set, a.cpuType) < rank(b.set, b.cpuType);
    });
    const DefaultCpi* first = nullptr;
    for (const DefaultCpi& d : defaultCpis) {
        if (d.set != EnumInstructSet::Any || d.cpuType != "*") continue;
        if (!first) {
            first = &d;
        } else if (!(d.cpi == first->cpi)) {
            cpiReport("Error: More than one default CPI matching any ISet with any CPU Typename.");
            return false;
        }
    }
    bool ambiguous = false;
    for (const DefaultCpi& d1 : defaultCpis) {
        if (d1.set != EnumInstructSet::Any || d1.cpuType == "*") continue;
        for (const DefaultCpi& d2 : defaultCpis) {
            if (d2.cpuType != "*" || d2.set == EnumInstructSet::Any) continue;
            const bool resolved = std::any_of(defaultCpis.begin(), defaultCpis.end(), [&](const DefaultCpi& d) {
                return d.set == d2.set && d.cpuType == d1.cpuType;
            });
            if (!resolved) {
                cpiReport("ERROR: Two defaults for CPI that could apply for CPU " + DQ + d1.cpuType + DQ +
                          " with the instruction set as " + InstructSetName(d2.set));
                ambiguous = true;
            }
        }
    }
    for (const ClassCpi& e1 : classCpis) {
        if (e1.set != EnumInstructSet::Any || e1.cpuType == "*") continue;
        for (const ClassCpi& e2 : classCpis) {
            if (e2.name != e1.name || e2.cpuType != "*" || e2.set == EnumInstructSet::Any) continue;
            const bool resolved = std::any_of(classCpis.begin(), classCpis.end(), [&](const ClassCpi& e) {
                return e.name == e1.name && e.set == e2.set && e.cpuType == e1.cpuType;
            });
            if (!resolved) {
                cpiReport("ERROR: Two CPI values for Class " + DQ + e1.name + DQ + " that could apply for CPU " + DQ +
                          e1.cpuType + DQ + " with the instruction set as " + DQ + InstructSetName(e2.set) + DQ);
                ambiguous = true;
            }
        }
    }
    if (ambiguous) {
        cpiReport("ERROR: Ambiguity found in the CPI Per Class file. Cases Listed above.");
        return false;
    }
    return true;
}

}  // namespace zt
