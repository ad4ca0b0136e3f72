#pragma once
// The Ostrel side of plug-ins that export ostrelInitPlugin: the calls the trace plug-in manager
// makes through the engine's Ostrel instance, the objects they exchange, and how an instance's
// instantiation parameters become Dovi parameter descriptions and values.

#include <cstdint>
#include <string>
#include <vector>

#include "ostrel/OstrelInstance.h"
#include "ostrel/OstrelSimulationAddOns.h"
#include "ostrel/ResourceInfo.h"
#include "vuruvi/DoviParameterInfo.h"

namespace zt::ostrelplugin {

struct InstantiationError {
    std::string code;
    std::string message;
    std::string parameterName;
    std::string severity;
};

struct InstantiationResult {
    bool success = false;
    std::vector<InstantiationError> errors;
};

// Each call answers false for an error answer, for no answer and for a result that cannot be
// read: a plug-in's bad reply is its failure, never the simulation's.
bool pluginLoad(ostrel::r0main::OstrelInstance& caller, const std::string& path,
                std::vector<ostrel::r0main::InstanceInfo>& instances);
bool supportsFunction(ostrel::r0main::OstrelInstance& caller, uint64_t target, const std::string& function);
bool getInstantiationParameterInfo(ostrel::r0main::OstrelInstance& caller, uint64_t target,
                                   std::vector<ostrel::r0main::ResourceInfo>& infos);
bool instantiate(ostrel::r0main::OstrelInstance& caller, uint64_t target, const std::string& instName,
                 const std::vector<ostrel::r0main::InstantiationParameterValue>& values, InstantiationResult& result);

// The published form of an instantiation parameter: "<instance>.<name>", id from the low 32 bits
// of "rscId".
vuruvi::DoviParameterInfo_t toDoviParameterInfo(const ostrel::r0main::ResourceInfo& info, const std::string& instance);

// Fills `value` from a text as the parameter's type reads it: an enumeration symbol, a text, a
// double for "numericFp", else a number (signed for "numericSigned"). Answers an Ostrel error
// code; the name is set whatever the text.
int32_t setFromText(ostrel::r0main::InstantiationParameterValue& value, const std::string& text,
                    const ostrel::r0main::ResourceInfo& info);

// A Dovi value as the text setFromText reads; false for a data type that has none.
bool doviValueText(const vuruvi::DoviParameterValue_t& value, std::string& text);

// Readers and writers of the exchanged objects, exposed for the tests.
void readInstantiationResult(ostrel::r0main::OstrelU64JsonReader& reader, InstantiationResult& result);
void writeInstantiationParameterValue(ostrel::r0main::OstrelU64JsonWriter& writer,
                                      const ostrel::r0main::InstantiationParameterValue& value);

}  // namespace zt::ostrelplugin
