#pragma once
// A trusted pair of monotonic firmware counters that survive every reset and are part of a
// checkpoint. With version "r1" a write raises a counter towards its bound; it never lowers one.

#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "platform/GeneratedComponent.h"
#include "platform/socperiph/SocRegisterBlock.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cp {
class SerializationInterface;
}

namespace Tovo4_RD_Halvard_NMS {

class Component__NonVolatileCounter : public zt::DescriptorComponent {
public:
    Component__NonVolatileCounter(const std::string& instanceName, zt::SimulationContext* context,
                                  const zt::Params& params);
    ~Component__NonVolatileCounter() override;

    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);

    void onInit();
    void onTerminate();
    void describeRegisters(zt::DebugRegisterTables& tables);
    void serializeCounters(cp::SerializationInterface* serializer);

private:
    class Checkpoint;

    RegisterBlockMessages messages_;
    bool supportIncrement_ = false;
    uint32_t vlCount_ = 0;
    uint32_t nonVlCount_ = 0;
    std::unique_ptr<Checkpoint> checkpoint_;
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* NonVolatileCounter_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
