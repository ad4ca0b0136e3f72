#pragma once
// Run-time parameters of hand-written components: serves the parameter calls of the
// component's debug protocol, reading init-time values from the instance's parameter map and
// handing run-time values to the derived class, which keeps them.

#include "framework/component/ComponentFactory.h"
#include "framework/corvan/DebugAdaptorProtocol.h"
#include "framework/component/Params.h"
#include "vuruvi/Dovi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zt {

class Component;

// Checks a parameter text or value against its definition; on failure fills error (code,
// parameter id, message, severity 1) and returns false. A range whose maximum is below its
// minimum does not limit the value.
bool validateParameterText(const std::string& text, const vuruvi::DoviParameterInfo_t& info,
                           vuruvi::DoviFactoryErrorMessage_t& error);
bool validateParameterValue(const vuruvi::DoviParameterValue_t& value, const vuruvi::DoviParameterInfo_t& info,
                            vuruvi::DoviFactoryErrorMessage_t& error);

class ComponentRuntimeParameters {
public:
    // Definitions described "null" can be looked up but are neither listed nor valued here.
    ComponentRuntimeParameters(const ComponentFactory::TargetEntry& entry, const Params& params, Port& doviPort,
                               Component* owner);
    virtual ~ComponentRuntimeParameters();
    ComponentRuntimeParameters(const ComponentRuntimeParameters&) = delete;
    ComponentRuntimeParameters& operator=(const ComponentRuntimeParameters&) = delete;

    virtual bool getParameter(const std::string& name, int64_t& intValue, std::string& textValue) = 0;
    // False when the value is refused.
    virtual bool setParameter(const std::string& name, int64_t intValue, const std::string& textValue) = 0;

    // Hands every run-time parameter its value from the parameter map; reports and goes on.
    void initFromParams();

private:
    vuruvi::DoviReturn_t getParameters(uint32_t start, uint32_t desired, uint32_t* actual,
                                       vuruvi::DoviParameterInfo_t* out);
    vuruvi::DoviReturn_t getParameterInfo(const char* name, vuruvi::DoviParameterInfo_t* out);
    vuruvi::DoviReturn_t getParameterValues(uint32_t count, uint32_t* actual, vuruvi::DoviParameterValue_t* values);
    vuruvi::DoviReturn_t setParameters(uint32_t count, vuruvi::DoviParameterValue_t* values,
                                       vuruvi::DoviFactoryErrorMessage_t* error);
    const vuruvi::DoviParameterInfo_t* listedById(uint32_t id) const;
    // Reports "<instance>: <problem>" with the parameter's name in place of the problem's "%s".
    void warn(const std::string& name, const std::string& problem) const;

    DoviProtocol port_;
    Component* owner_;
    Params params_;
    std::vector<vuruvi::DoviParameterInfo_t> listed_;
    std::vector<vuruvi::DoviParameterInfo_t> unlisted_;
};

} // namespace zt
