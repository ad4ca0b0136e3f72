#pragma once
// The component types the core-model library supplies, each one row: the model name the
// platform asks for, its parameters, its ports, its children and whether it is a core.

#include "framework/corvan/ComponentDescriptor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pradel {

enum class PortKind {
    Signal,
    Clock,
    Bus,
    Value,
    PChannel,
    InstructionCount,
    CrossTrigger,
    Redistributor,
    Event,
    Counter,
};

struct PortSpec {
    std::string name;
    PortKind kind;
    uint32_t count = 0;  // 0: one port; n: "name[0]" to "name[n-1]"
};

struct ModelType {
    const char* modelName;  // null for types only created as children
    const char* typeName;
    const char* description;
    std::vector<zt::ParameterRow> parameters;
    std::vector<PortSpec> ports;
    // A core is a debug target that executes software; its bus port is its bus master's.
    const char* coreBusPort = nullptr;
    std::vector<zt::ChildRow> children;
    // Keeps the level of its interrupt inputs and shows them as debug registers.
    bool recordsInterrupts = false;
};

const std::vector<const ModelType*>& modelTypes();
// Null for an unknown name.
const ModelType* findModelType(const std::string& modelName);
// Built once per type and kept for the process.
const zt::ComponentDescriptor& descriptorOf(const ModelType& type);

// The scripted bus master: a core that runs the text script its `script` parameter names.
constexpr const char kScriptCoreModelName[] = "Tovo_ScriptCore";
const ModelType& scriptCoreType();

} // namespace pradel
