#include "coremodel/PradelFactory.h"

#include "coremodel/PradelCore.h"
#include "framework/corvan/DescriptorComponent.h"

#include <exception>

namespace pradel {

const char kLibraryVersion[] = "2.1.0";

zt::ComponentBase* ComponentFactory::instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                                 const zt::Params& params) {
    if (type_.coreBusPort)
        return new Core(type_, instanceName, context, params);
    return new zt::DescriptorComponent(descriptorOf(type_), instanceName.c_str(), context, params);
}

LibraryCoreFactory::LibraryCoreFactory(const ModelType& type) : factory_(new ComponentFactory(type)) {
    for (uint32_t index = 0; index < factory_->getNumberOfTargetInfos(); ++index) {
        zt::ComponentFactory::TargetEntry entry = *factory_->getTargetInfo(index);
        auto info = std::make_unique<vuruvi::DoviTargetInfo_t>(*entry.targetInfo);
        vuruvi::setDoviText(info->instanceName, entry.instancePath.c_str());
        entry.targetInfo = info.get();
        infos_.push_back(std::move(info));
        entries_.push_back(entry);
    }
}

LibraryCoreFactory::~LibraryCoreFactory() { factory_->release(); }

void LibraryCoreFactory::destroy(uint32_t flags) {
    if (flags & 1)
        delete this;
    else
        this->~LibraryCoreFactory();
}

const zt::ComponentFactory::TargetEntry* LibraryCoreFactory::getTargetInfo(uint32_t index) {
    return index < entries_.size() ? &entries_[index] : nullptr;
}

int32_t LibraryCoreFactory::instantiate(zt::ComponentBase** component, const std::string& instanceName,
                                        zt::SimulationContext* context, const zt::Params& params,
                                        std::string& error) {
    try {
        *component = factory_->instantiate(instanceName, context, params);
        return 0;
    } catch (const std::exception& e) {
        error = e.what();
    }
    *component = nullptr;
    return 1;
}

int32_t makeFactory(const char* modelName, CoreFactory** factory, std::string* error) {
    const ModelType* type = modelName ? findModelType(modelName) : nullptr;
    if (!type) {
        if (error)
            *error = std::string("Unknown core model '") + (modelName ? modelName : "") + "'\n";
        return 1;
    }
    *factory = new LibraryCoreFactory(*type);
    return 0;
}

} // namespace pradel
