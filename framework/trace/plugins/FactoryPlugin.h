#pragma once
// Plug-ins that observe no trace but hand a factory to a model that asks for one: the model
// registers a component named after the interface it wants ("CPIPluginInterface", ...), the
// plug-in offers itself to it at the end of elaboration, and the model creates its objects
// through the factory. Models in other libraries are compiled against this header: slot order
// is ABI.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "framework/component/ComponentFactory.h"
#include "framework/trace/plugins/PluginInterfaces.h"

namespace zt {

// The release a registrar is told when it receives a factory.
constexpr uint32_t kFactoryReleaseMajor = 11;
constexpr uint32_t kFactoryReleaseMinor = 27;
constexpr uint32_t kFactoryReleaseBuild = 19;

template <class I>
class FactoryPluginInterface {
public:
    class Factory {
    public:
        virtual ~Factory() = default;
        // A new object the caller owns, or null.
        virtual I* create() = 0;
    };
};

// What a model registers under the interface's name to receive a factory; answers true when
// it accepted the factory.
template <class I>
class FactoryRegistrar : public vuruvi::CAInterface {
public:
    virtual bool registerFactory(typename FactoryPluginInterface<I>::Factory* factory, uint32_t major,
                                 uint32_t minor, uint32_t build) = 0;
};

// `self` as revision 1 of `ownName` or revision 0 of "vuruvi.CAInterface"; null for anything else.
inline vuruvi::CAInterface* answerInterface(vuruvi::CAInterface* self, const char* ownName, const char* ifName,
                                            vuruvi::if_rev_t minRev, vuruvi::if_rev_t* actualRev) {
    if (!ifName) return nullptr;
    vuruvi::if_rev_t revision;
    if (std::strcmp(ifName, ownName) == 0 && minRev <= 1)
        revision = 1;
    else if (std::strcmp(ifName, "vuruvi.CAInterface") == 0 && minRev == 0)
        revision = 0;
    else
        return nullptr;
    if (actualRev) *actualRev = revision;
    return self;
}

template <class Registry>
class GenericPlugin : public Zub::v1::PluginInstance {
public:
    explicit GenericPlugin(std::string pluginName) : name(std::move(pluginName)) {}

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override {
        return answerInterface(this, "PluginInstance0", ifName, minRev, actualRev);
    }

    vuruvi::DoviReturn_t RegisterSimulation(vuruvi::CAInterface* sim) override {
        if (!sim) {
            reportError("NULL CAInterface simulation pointer registered");
            return vuruvi::DOVI_STATUS_IllegalArgument;
        }
        simulation = sim;
        componentRegistry = static_cast<Registry*>(sim->ObtainInterface("zt.ComponentRegistry", 0, nullptr));
        if (!componentRegistry) {
            reportError("Required simulation interface is not available");
            return vuruvi::DOVI_STATUS_IllegalArgument;
        }
        return registerWithSimulation() ? vuruvi::DOVI_STATUS_OK : vuruvi::DOVI_STATUS_GeneralError;
    }

    void Release() override { delete this; }
    const char* GetName() const override { return name.c_str(); }

    virtual bool registerWithSimulation() = 0;

    // Writes "<name>: ERROR - <message>" on standard error; answers false.
    bool reportError(const char* format, ...) const __attribute__((format(printf, 2, 3))) {
        std::fprintf(stderr, "%s: ERROR - ", name.c_str());
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
        std::fputc('\n', stderr);
        return false;
    }

    std::string name;
    vuruvi::CAInterface* simulation = nullptr;
    Registry* componentRegistry = nullptr;
};

// I names the component and interface looked up through I::IFNAME().
template <class I>
class FactoryPlugin : public GenericPlugin<ComponentRegistry>, public FactoryPluginInterface<I>::Factory {
public:
    using GenericPlugin<ComponentRegistry>::GenericPlugin;

    bool registerWithSimulation() override {
        const char* interfaceName = I::IFNAME();
        vuruvi::CAInterface* component = componentRegistry->getComponent(interfaceName);
        if (!component) return true;  // nothing here wants the factory
        auto* registrar = static_cast<FactoryRegistrar<I>*>(component->ObtainInterface(interfaceName, 0, nullptr));
        if (!registrar) return reportError("Simulation %s is not compatible", interfaceName);
        if (!registrar->registerFactory(this, kFactoryReleaseMajor, kFactoryReleaseMinor, kFactoryReleaseBuild))
            return reportError("Failed to register factory through %s", interfaceName);
        return true;
    }
};

// P is made as P(full instance name, count, values) and names its kind through P::kType.
template <class P>
class GenericPluginFactory : public Zub::v1::PluginFactory {
public:
    explicit GenericPluginFactory(std::vector<vuruvi::DoviParameterInfo_t> infos) : parameterInfos(std::move(infos)) {}

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override {
        return answerInterface(this, "PluginFactory0", ifName, minRev, actualRev);
    }
    uint32_t GetNumberOfParameters() override { return static_cast<uint32_t>(parameterInfos.size()); }
    vuruvi::DoviReturn_t GetParameterInfos(vuruvi::DoviParameterInfo_t* infos) override {
        if (!infos) return vuruvi::DOVI_STATUS_IllegalArgument;
        for (size_t i = 0; i < parameterInfos.size(); ++i) infos[i] = parameterInfos[i];
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::CAInterface* Instantiate(const char* instanceName, uint32_t count,
                                     const vuruvi::DoviParameterValue_t* values) override {
        Zub::v1::PluginInstance* plugin =
            new (std::nothrow) P(instanceName ? instanceName : "", values ? count : 0, values);
        return plugin;
    }
    void Release() override {}
    const char* GetType() override { return P::kType; }

    std::vector<vuruvi::DoviParameterInfo_t> parameterInfos;
};

}  // namespace zt
