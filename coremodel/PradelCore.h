#pragma once
// A core of the core-model library: a debug target with a program counter, program
// breakpoints, an instruction counter and a program memory reached through debug accesses of
// its own bus master. It executes no instructions.

#include "coremodel/PradelTypes.h"
#include "coremodel/ScriptRunner.h"
#include "framework/corvan/DescriptorComponent.h"
#include "framework/devud/BusMaster.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pradel {

class CoreDovi;
class PluginRegistrars;

// A core also runs text scripts (a file of the ".tscript" suffix as its application, or the
// `script` parameter of the scripted core): they start at every reset.
class Core : public zt::DescriptorComponent, private script::Host {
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
    // Parses the script and runs it from the next reset; a script with an error is reported as
    // an error and nothing of it runs.
    bool loadScript(const std::string& fileName);
    const script::Runner* scriptRunner() const { return runner_.get(); }

    // Control behaviours of every core type.
    static void atInit(zt::DescriptorComponent& component);
    static void atReset(zt::DescriptorComponent& component, int32_t level);
    static void atTerminate(zt::DescriptorComponent& component);

private:
    friend class CoreDovi;

    bool busRead(uint64_t address, uint32_t bytes, uint64_t& value) override;
    bool busWrite(uint64_t address, uint32_t bytes, uint64_t value) override;
    void report(int32_t level, const std::string& text) override;
    void requestStop() override;
    void requestShutdown() override;

    pv::BusMaster master_;
    pv::TransactionGenerator* bus_ = nullptr;
    PluginRegistrars* plugins_ = nullptr;
    uint64_t pc_ = 0;
    uint64_t instructions_ = 0;
    zt::SimulationContext* context_ = nullptr;
    std::unique_ptr<script::Runner> runner_;
    bool resetDone_ = false;
};

} // namespace pradel
