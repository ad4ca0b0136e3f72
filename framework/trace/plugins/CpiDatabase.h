#pragma once
// The lookup side of the cycles-per-instruction model: per CPU type, one tree of instruction
// classes per instruction set, each class nested below the more general class of the same size
// that contains it, so that a lookup descends through first matches only.

#include <deque>
#include <string>
#include <vector>

#include "framework/trace/plugins/CpiDefinitions.h"

namespace zt {

struct ClassNode {
    ClassPattern pattern;
    double cpi = 1.0;
    std::string name;
    std::vector<ClassNode> children;
    uint32_t size = 4;
};

struct InstructionSetTable {
    std::vector<ClassNode> roots;
    double defaultCpi = 1.0;
};

class CpuTypeTable {
public:
    explicit CpuTypeTable(std::string tableName) : name(std::move(tableName)) {}
    static CpuTypeTable CreateFrom(const CpuTypeTable& generic, const std::string& name);

    void SetDefaultCpi(double cpi, EnumInstructSet set);
    void SetClassCpi(EnumInstructSet set, const ClassPattern& pattern, double cpi, const std::string& className,
                     uint32_t size);
    bool HasClass(EnumInstructSet set, const ClassDefinition& c) const;
    // Allocates nothing: first matching root of the opcode's size, then first matching children.
    double LookupCpi(uint32_t opcode, EnumInstructSet set) const;
    bool CheckOpcode(uint32_t opcode, EnumInstructSet set) const;
    void Finalize();
    bool CheckSizes() const;

    InstructionSetTable sets[4];  // indexed by the instruction-set value
    std::string name;
};

class CpiDatabase {
public:
    CpiDatabase() : generic("Default Vyx Core") {}
    bool Build(const CpiDefinitions& store);
    bool MatchCpuInstance(const std::string& instanceName, std::string& cpuType) const;
    // The generic table when none has that name.
    const CpuTypeTable& FindTable(const std::string& name) const;
    CpuTypeTable& FindOrCreateTable(const std::string& name);

    CpuTypeTable generic;
    std::deque<CpuTypeTable> tables;  // handlers keep pointers: never moved or removed
    std::vector<CpuMapping> mappings;
};

// Derived groups and classes for every group that lists mix-ins; outer is the including file's
// store, or null.
bool ApplyMixIns(CpiDefinitions& store, const CpiDefinitions* outer);

}  // namespace zt
