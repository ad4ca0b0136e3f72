#pragma once
// A plain memory on the bus. Its contents are the memory of its bus-slave child, which serves
// every bus access itself; the component only sets the child up, shows the contents to
// debuggers and takes part in checkpoints.

#include "framework/corvan/MemoryDebugDelegates.h"
#include "platform/GeneratedComponent.h"

#include <memory>

class DEVudSlaveMemoryCP;

namespace Tovo4_RD_Halvard_NMS {

class Component__RAMDevice : public zt::DescriptorComponent {
public:
    Component__RAMDevice(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__RAMDevice() override;

    void onInit();
    void onTerminate();

protected:
    zt::DebugMemoryBehaviours debugMemory(uint64_t* size) override;

private:
    DEVudSlaveControl_93& control();
    static int32_t debugRead(void* self, uint32_t space, uint32_t block, uint64_t offset, uint32_t units,
                             uint64_t* values, bool sideEffects, const zt::DoviMemoryAccess& access);
    static int32_t debugWrite(void* self, uint32_t space, uint32_t block, uint64_t offset, uint32_t units,
                              uint64_t* values, bool sideEffects, const zt::DoviMemoryAccess& access);

    uint64_t size_;
    uint32_t fill1_;
    uint32_t fill2_;
    bool atomics_;
    zt::MemoryDebugDelegates reads_;
    zt::MemoryDebugDelegates writes_;
    std::unique_ptr<DEVudSlaveMemoryCP> checkpoint_;
};

zt::ComponentFactory* RAMDevice_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
