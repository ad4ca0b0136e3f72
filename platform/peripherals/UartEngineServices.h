#pragma once
// The console services of a UART in the platform: instances, resources and instruction counts
// through the component's Ostrel instance, stops and shutdowns through its debug adaptor.

#include "platform/peripherals/UartConsole.h"

namespace ostrel::r0main {
class OstrelInstance;
}
namespace zt {
class DoviBase;
}

namespace Tovo4_RD_Halvard_NMS {

class UartEngineServices : public UartConsoleServices {
public:
    // Either may be null: the answers are then empty and the requests do nothing.
    UartEngineServices(zt::DoviBase* dovi, ostrel::r0main::OstrelInstance* ostrel) : dovi_(dovi), ostrel_(ostrel) {}

    std::vector<Instance> instances() override;
    std::vector<std::string> resourceGroups(uint64_t instance) override;
    std::vector<Resource> resources(uint64_t instance, const std::string& group) override;
    Reading read(uint64_t instance, const Resource& resource) override;
    std::pair<uint64_t, uint32_t> instructionTotal() override;
    double hostSeconds() override;
    void requestStop() override;
    void requestShutdown() override;

private:
    zt::DoviBase* dovi_;
    ostrel::r0main::OstrelInstance* ostrel_;
};

} // namespace Tovo4_RD_Halvard_NMS
