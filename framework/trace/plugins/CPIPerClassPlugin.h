#pragma once
// The built-in plug-in "CPIPerClass": reads a CPI class file, builds its lookup database and
// hands processor models, through the component "CPIPluginInterface", per-core handlers that
// tell how many cycles an executed instruction costs.

#include <cstdint>
#include <string>

#include "framework/trace/plugins/CpiDatabase.h"
#include "framework/trace/plugins/CpiPluginInterfaces.h"
#include "framework/trace/plugins/FactoryPlugin.h"

namespace CPIPerClass {

class HandlerImplementation : public zt::CpiPluginHandlerInterface {
public:
    explicit HandlerImplementation(const zt::CpuTypeTable& table) : table_(table) {}
    double ComputeCpi(uint32_t opcode, int codeType) override;

private:
    const zt::CpuTypeTable& table_;
};

class PluginImplementation : public CPIPluginInterface {
public:
    explicit PluginImplementation(zt::CpiDatabase& database) : database_(database) {}
    bool LoadCpiFile(const char* path) override;
    zt::CpiPluginHandlerInterface* CreateHandler(const char* instanceName, const char* typeName) override;
    void ReleaseHandler(zt::CpiPluginHandlerInterface* handler) override { delete handler; }

private:
    zt::CpiDatabase& database_;
};

}  // namespace CPIPerClass

class CPIPerClassPlugin : public zt::FactoryPlugin<CPIPluginInterface> {
public:
    static constexpr const char* kType = "CPI";

    CPIPerClassPlugin(const std::string& instanceName, uint32_t count, const vuruvi::DoviParameterValue_t* values);
    ~CPIPerClassPlugin() override;

    CPIPluginInterface* create() override;
    bool loaded() const { return loaded_; }

private:
    void note(const char* text) const;

    zt::CpiDatabase database_;
    bool loaded_ = false;
};

namespace zt {
// The plug-in's factory, one object of the library.
Zub::v1::PluginFactory& cpiPerClassPluginFactory();
}  // namespace zt
