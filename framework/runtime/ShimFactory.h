#pragma once
// Component factories for the models the core-model library supplies: the library is loaded
// once per process, its release checked, and a factory of one named model wrapped so that the
// platform creates and lists those components like its own.

#include "framework/component/ComponentFactory.h"
#include "framework/runtime/CoreModelAbi.h"

#include <mutex>
#include <string>

namespace zt {

class ShimFactory : public QZComponentFactory {
public:
    explicit ShimFactory(pradel::CoreFactory* core);
    ~ShimFactory() override;
    ShimFactory(const ShimFactory&) = delete;
    ShimFactory& operator=(const ShimFactory&) = delete;

    // Throws std::runtime_error when the library refuses or gives no component.
    ComponentBase* instantiate(const std::string& instanceName, SimulationContext* context,
                               const Params& params) override;

private:
    pradel::CoreFactory* core_;
};

// One core-model library file; its handle is kept for the rest of the process.
class CoreModelLibrary {
public:
    // A file name, or a path relative to the folders the loader tries.
    explicit CoreModelLibrary(std::string fileName) : fileName_(std::move(fileName)) {}

    // Throws std::runtime_error with every loader error when no place has the file.
    void* load();
    // Throws std::runtime_error on every failure; the caller releases the result.
    ShimFactory* createShimFactory(const char* modelName);

private:
    std::string fileName_;
    std::mutex lock_;
    void* handle_ = nullptr;
};

// The library beside this one.
CoreModelLibrary& coreModelLibrary();
void* loadCoreModelLibrary();
ShimFactory* createShimFactory(const char* modelName);

ShimFactory* createTalvoJ4ShimFactory();
ShimFactory* createClusterCoreShimFactory();
ShimFactory* createIrqmeshShimFactory();
ShimFactory* createXtrig8ShimFactory();

constexpr const char kClusterCoreModelName[] = "VYX_Zelvane-K2";

} // namespace zt
