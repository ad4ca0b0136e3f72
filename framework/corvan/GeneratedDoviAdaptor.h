#pragma once
// The debug adaptor of every generated component type: one class driven by one row per type.
// A row fixes the target's name, version, extended-features register id, program counter and,
// for the three memory-like types, their memory spaces. Everything else is the base's.

#include "framework/debug/DoviBase.h"

#include <cstdint>
#include <string>
#include <vector>

class CorvanComponent;

namespace zt {

enum class AdaptorVersion { Unreleased, One, Product, Empty };
enum class AdaptorMemory { None, Flash, Ram, Dmac };

struct GeneratedAdaptorRow {
    const char* targetName;
    AdaptorVersion version;
    uint32_t extendedFeaturesRegister;
    AdaptorMemory memory = AdaptorMemory::None;
    uint32_t pcRegister = 0xFFFFFFFFu;
};

const std::vector<GeneratedAdaptorRow>& generatedAdaptorRows();
// Null for a type without a row.
const GeneratedAdaptorRow* findGeneratedAdaptorRow(const std::string& targetName);
const char* adaptorVersionText(AdaptorVersion version);

// The owning component's debug memory behaviours; one pair serves every block of the adaptor.
struct DebugMemoryBehaviours {
    void* component = nullptr;
    MemoryUnitAccess* read = nullptr;
    MemoryUnitAccess* write = nullptr;
};

class GeneratedDoviAdaptor : public DoviBase {
public:
    static constexpr char kFeatures[] = "::ZUDERUVUV:";

    // component may be null; ramSize is the RAM device's byte count and sizes only its block.
    GeneratedDoviAdaptor(const GeneratedAdaptorRow& row, CorvanComponent* component, ComponentWithPorts* engine,
                         const DebugMemoryBehaviours& memory = {}, uint64_t ramSize = 0);

    vuruvi::DoviReturn_t DoviXfaceBypass(uint32_t commandLength, const char* command, uint32_t maxResponseLength,
                                         char* response) override;

    CorvanComponent* component() const { return component_; }

private:
    void addSpaces(AdaptorMemory memory, const DebugMemoryBehaviours& behaviours, uint64_t ramSize);

    CorvanComponent* component_;
};

} // namespace zt
