#pragma once
// Ground of the cycles-per-instruction model: instruction sets, instruction sizes, class
// patterns and their relations, and the store a class file is read into. Every diagnostic is
// one line on standard error; operations answer false after writing theirs.

#include <cstdint>
#include <string>
#include <vector>

namespace CPIPerClass {
namespace Utils {

enum EnumInstructSet : uint32_t { A32 = 0, A64 = 1, Veskel = 2, Rovenex = 3, Invalid = 4, Any = 5 };

}  // namespace Utils
}  // namespace CPIPerClass

namespace zt {

using CPIPerClass::Utils::EnumInstructSet;

// One diagnostic line on standard error, flushed.
void cpiReport(const std::string& line);

// A set value outside 0 to 5 throws std::runtime_error.
const char* InstructSetName(EnumInstructSet set);
// Writes its message and gives Invalid for an unknown text.
EnumInstructSet InstructSetFromName(const std::string& text);
bool setsMatch(EnumInstructSet a, EnumInstructSet b);
bool MatchCpuType(const std::string& a, const std::string& b);

struct ProhibitedPattern {
    uint32_t mask = 0;
    uint32_t value = 0;
    bool operator==(const ProhibitedPattern& o) const { return mask == o.mask && value == o.value; }
};

struct ClassPattern {
    uint32_t mask = 0;
    uint32_t value = 0;
    std::vector<ProhibitedPattern> prohibited;

    bool matches(uint32_t opcode) const {
        if ((opcode & mask) != value) return false;
        for (const ProhibitedPattern& p : prohibited)
            if ((opcode & p.mask) == p.value) return false;
        return true;
    }
};

bool identical(const ClassPattern& a, const ClassPattern& b);
// N is a special case of Q.
bool contains(const ClassPattern& q, const ClassPattern& n);

}  // namespace zt

namespace CPIPerClass {
namespace Utils {

uint32_t GetInstructionSize(uint32_t opcode, EnumInstructSet set);
uint32_t GetInstructionSize(uint32_t mask, uint32_t value, const std::vector<zt::ProhibitedPattern>& prohibited,
                            const std::string& setText);

}  // namespace Utils
}  // namespace CPIPerClass

namespace zt {

struct DefaultCpi {
    EnumInstructSet set;
    std::string cpuType;
    double cpi;
};

struct ClassCpi {
    std::string name;
    EnumInstructSet set;
    std::string cpuType;
    double cpi;
};

struct ClassDefinition {
    std::string name;
    ClassPattern pattern;
    EnumInstructSet set;
    std::string cpuType;
    uint32_t size;
};

struct GroupDefinition {
    std::string name;
    std::vector<std::string> classNames;
    std::vector<std::string> mixInNames;
    EnumInstructSet set;
    std::string cpuType;
};

struct MixInDefinition {
    std::string name;
    std::string suffix;
    uint32_t mask;
    uint32_t value;
};

struct CpuMapping {
    std::string pattern;
    std::string cpuType;
    // "*" is the only wildcard; segments take their first occurrence and never backtrack.
    bool Matches(const std::string& instanceName) const;
};

struct CpuTypeDefinition {
    std::string name;
};

struct DefinedName {
    std::string name;
    EnumInstructSet set;
    std::string cpuType;
};

class CpiDefinitions {
public:
    bool AddClass(const std::string& name, uint32_t mask, uint32_t value,
                  const std::vector<ProhibitedPattern>& prohibited, const std::string& setText,
                  const std::string& cpuType, uint32_t size);
    bool AddClass(const ClassDefinition& c);
    bool AddGroup(const std::string& name, const std::vector<std::string>& classNames, const std::string& setText,
                  const std::string& cpuType, const std::vector<std::string>& mixInNames);
    bool AddGroup(const GroupDefinition& g);
    bool AddMixIn(const std::string& name, uint32_t mask, uint32_t value, const std::string& suffix);
    bool AddMixIn(const MixInDefinition& m);
    bool AddCpuType(const std::string& name, const std::vector<std::string>& setTexts);
    bool AddClassCpi(const std::string& name, const std::string& setText, const std::string& cpuType, double cpi);
    bool AddDefaultCpi(const std::string& setText, const std::string& cpuType, double cpi);
    bool AddCpuMapping(const std::string& pattern, const std::string& cpuType);

    bool IsNameFree(const DefinedName& name) const;
    bool IsKnownCpuType(const std::string& name) const;
    bool FindClass(const std::string& name, EnumInstructSet set, const std::string& cpuType,
                   ClassDefinition& out) const;
    bool FindGroup(const std::string& name, EnumInstructSet set, const std::string& cpuType,
                   GroupDefinition& out) const;
    bool Merge(const CpiDefinitions& included);
    bool SortAndCheck();

    std::vector<DefaultCpi> defaultCpis;
    std::vector<ClassCpi> classCpis;
    std::vector<ClassDefinition> classes;
    std::vector<GroupDefinition> groups;
    std::vector<MixInDefinition> mixIns;
    std::vector<CpuMapping> cpuMappings;
    std::vector<CpuTypeDefinition> cpuTypes;
    std::vector<DefinedName> definedNames;
};

// The processor type names known without a definition.
const std::vector<std::string>& builtInCpuTypes();

}  // namespace zt
