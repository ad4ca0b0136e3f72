#include "framework/runtime/ShimFactory.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/OSServices.h"
#include "framework/component/StringUtils.h"
#include "vuruvi/Dovi.h"

#include <sstream>
#include <stdexcept>

namespace zt {

ShimFactory::ShimFactory(pradel::CoreFactory* core) : core_(core) {
    for (uint32_t index = 0; index < core_->getNumberOfTargetInfos(); ++index) {
        const TargetEntry* entry = core_->getTargetInfo(index);
        if (entry && entry->targetInfo)
            addTargetInfo(*entry, entry->targetInfo->instanceName);
    }
}

ShimFactory::~ShimFactory() { core_->destroy(1); }

ComponentBase* ShimFactory::instantiate(const std::string& instanceName, SimulationContext* context,
                                        const Params& params) {
    ComponentBase* component = nullptr;
    std::string error;
    if (core_->instantiate(&component, instanceName, context, params, error) != 0)
        throw std::runtime_error(error);
    if (!component)
        throw std::runtime_error("Couldn't instantiate Pradel core from DLL.\n");
    return component;
}

void* CoreModelLibrary::load() {
    std::lock_guard<std::mutex> guard(lock_);
    if (handle_)
        return handle_;
    std::ostringstream errors;
    handle_ = loadLibrary(reinterpret_cast<const void*>(&loadCoreModelLibrary), fileName_.c_str(), errors, false);
    if (!handle_)
        throw std::runtime_error(errors.str());
    return handle_;
}

namespace {

bool versionCheckDisabled() {
    std::string value;
    return QZEnvironmentVariables::try_get_env("ZARARAD_DISABLE_VERSIONCHECK", value) && parseBool(value);
}

template <class Function>
Function* symbol(void* library, const char* name, const char* missing) {
    void* address = getLibrarySymbol(library, name);
    if (!address)
        throw std::runtime_error(missing);
    return reinterpret_cast<Function*>(address);
}

} // namespace

ShimFactory* CoreModelLibrary::createShimFactory(const char* modelName) {
    void* library = load();
    if (!library)
        throw std::runtime_error("Failed to load Pradel core DLL.\n");
    auto* getVersion = symbol<pradel::GetVersionFunction>(library, "getPradelVersion",
                                                          "Couldn't find Pradel version function in DLL.\n");
    uint32_t major = 0, minor = 0, patch = 0;
    getVersion(&major, &minor, &patch);
    if (!versionCheckDisabled() &&
        (major != pradel::kVersionMajor || minor != pradel::kVersionMinor || patch != pradel::kVersionPatch)) {
        std::ostringstream text;
        text << "Version mismatch between model and core. Expected: " << pradel::kVersionMajor << "."
             << pradel::kVersionMinor << "." << pradel::kVersionPatch << " found: " << major << "." << minor << "."
             << patch << "\n";
        throw std::runtime_error(text.str());
    }
    auto* makeFactory = symbol<pradel::MakeFactoryFunction>(library, "makeCpuFactory",
                                                            "Couldn't find Pradel core factory function in DLL.\n");
    pradel::CoreFactory* core = nullptr;
    std::string error;
    if (makeFactory(modelName, &core, &error) != 0)
        throw std::runtime_error(error);
    if (!core)
        throw std::runtime_error("Couldn't instantiate factory from DLL.\n");
    return new ShimFactory(core);
}

CoreModelLibrary& coreModelLibrary() {
    static CoreModelLibrary library(pradel::kLibraryFileName);
    return library;
}

void* loadCoreModelLibrary() { return coreModelLibrary().load(); }

ShimFactory* createShimFactory(const char* modelName) { return coreModelLibrary().createShimFactory(modelName); }

ShimFactory* createTalvoJ4ShimFactory() { return createShimFactory("VYX_Talvo-J4"); }
ShimFactory* createClusterCoreShimFactory() { return createShimFactory(kClusterCoreModelName); }
ShimFactory* createIrqmeshShimFactory() { return createShimFactory("Irqmesh"); }
ShimFactory* createXtrig8ShimFactory() { return createShimFactory("Xtrig8_Component"); }

} // namespace zt
