#pragma once
// What the platform and the core-model library agree on: the release both are built for, the
// two exported functions, and the factory object the library hands out. Both sides are built
// with the same compiler and framework headers.

#include "framework/component/ComponentFactory.h"

#include <cstdint>
#include <string>

namespace zt {
class ComponentBase;
class Params;
class SimulationContext;
} // namespace zt

namespace pradel {

constexpr uint32_t kVersionMajor = 2;
constexpr uint32_t kVersionMinor = 1;
constexpr uint32_t kVersionPatch = 0;

constexpr const char kLibraryFileName[] = "libvyxpradel.so";

// Owned by whoever received it from makeCpuFactory; destroy(1) frees it.
class CoreFactory {
public:
    virtual void destroy(uint32_t flags) = 0;
    virtual uint32_t getNumberOfTargetInfos() = 0;
    virtual const zt::ComponentFactory::TargetEntry* getTargetInfo(uint32_t index) = 0;
    // 0 on success; otherwise error holds the reason.
    virtual int32_t instantiate(zt::ComponentBase** component, const std::string& instanceName,
                                zt::SimulationContext* context, const zt::Params& params, std::string& error) = 0;

protected:
    ~CoreFactory() = default;
};

using GetVersionFunction = void(uint32_t* major, uint32_t* minor, uint32_t* patch);
using MakeFactoryFunction = int32_t(const char* modelName, CoreFactory** factory, std::string* error);

} // namespace pradel
