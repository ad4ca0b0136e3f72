#pragma once
// Factories of the core-model types: the framework factory that creates and lists them, and
// the core factory object the library hands to the platform.

#include "coremodel/PradelTypes.h"
#include "framework/corvan/DescriptorFactory.h"
#include "framework/runtime/CoreModelAbi.h"

namespace zt {
struct DebugRegisterTables;
}

#include <memory>
#include <string>
#include <vector>

namespace pradel {

extern const char kLibraryVersion[];

class ComponentFactory : public zt::DescriptorComponentFactory {
public:
    explicit ComponentFactory(const ModelType& type)
        : zt::DescriptorComponentFactory(descriptorOf(type)), type_(type) {}
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override;

private:
    const ModelType& type_;
};

// Its entries name their target by instance path, so the platform keys them by that name.
class LibraryCoreFactory final : public CoreFactory {
public:
    explicit LibraryCoreFactory(const ModelType& type);
    void destroy(uint32_t flags) override;
    uint32_t getNumberOfTargetInfos() override { return uint32_t(entries_.size()); }
    const zt::ComponentFactory::TargetEntry* getTargetInfo(uint32_t index) override;
    int32_t instantiate(zt::ComponentBase** component, const std::string& instanceName,
                        zt::SimulationContext* context, const zt::Params& params, std::string& error) override;

private:
    virtual ~LibraryCoreFactory();

    ComponentFactory* factory_;
    std::vector<std::unique_ptr<vuruvi::DoviTargetInfo_t>> infos_;
    std::vector<zt::ComponentFactory::TargetEntry> entries_;
};

// The distributor's level registers, for its descriptor's debug view.
void describeDistributorRegisters(zt::DescriptorComponent& component, zt::DebugRegisterTables& tables);

// 0 and a new factory, or 1 and the reason.
int32_t makeFactory(const char* modelName, CoreFactory** factory, std::string* error);

} // namespace pradel
