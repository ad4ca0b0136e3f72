#pragma once
// A core of the core-model library: a debug target with a program counter, program
// breakpoints, an instruction counter and a program memory reached through debug accesses of
// its own bus master. It executes no instructions.

#include "coremodel/PradelTypes.h"
#include "framework/corvan/DescriptorComponent.h"
#include "framework/devud/BusMaster.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pradel {

class CoreDovi;
class PluginRegistrars;

class Core : public zt::DescriptorComponent {
public:
    Core(const ModelType& type, const std::string& instanceName, zt::SimulationContext* context,
         const zt::Params& params);
    ~Core() override;

    uint64_t pc() const { return pc_; }
    uint64_t instructionCount() const { return instructions_; }
    // Copies a raw image to address 0 through debug writes and starts there; false when the
    // file cannot be read or a write is refused.
    bool loadRawImage(const std::string& fileName);
    bool debugRead(uint64_t address, uint8_t* byte);
    bool debugWrite(uint64_t address, uint8_t byte);

private:
    friend class CoreDovi;

    pv::BusMaster master_;
    pv::TransactionGenerator* bus_ = nullptr;
    PluginRegistrars* plugins_ = nullptr;
    uint64_t pc_ = 0;
    uint64_t instructions_ = 0;
};

} // namespace pradel
