#include "framework/trace/plugins/CPIPerClassPlugin.h"

#include <cstdio>
#include <new>

#include "framework/corvan/StaticDebugRecords.h"
#include "framework/trace/plugins/BuiltInPlugins.h"
#include "framework/trace/plugins/CPIPerClassParser.h"

namespace CPIPerClass {

double HandlerImplementation::ComputeCpi(uint32_t opcode, int codeType) {
    static constexpr Utils::EnumInstructSet kSets[] = {Utils::A32, Utils::Veskel, Utils::Invalid, Utils::Rovenex,
                                                       Utils::A64};
    if (codeType == 2) {
        std::fputs("CPIPerClas plugin doesn't support Quillon Code\n", stderr);
        return 0.0;
    }
    if (codeType < 0 || codeType > 4) {
        std::fputs("Unknown code type passed to ComputeCpi\n", stderr);
        return 0.0;
    }
    return table_.LookupCpi(opcode, kSets[codeType]);
}

bool PluginImplementation::LoadCpiFile(const char* path) {
    zt::CPIPerClassParser parser;
    if (!path || !parser.ParseFile(path)) return false;
    return database_.Build(parser.definitions());
}

zt::CpiPluginHandlerInterface* PluginImplementation::CreateHandler(const char* instanceName, const char* typeName) {
    const std::string instance = instanceName ? instanceName : "";
    const std::string type = typeName ? typeName : "";
    std::printf("CPIPerClassPlugin: Requested Core Perfomance Profile for Instance:\"%s\" of Type:\"%s\"\n",
                instance.c_str(), type.c_str());
    std::fflush(stdout);
    std::string mapped;
    const zt::CpuTypeTable& table = database_.FindTable(database_.MatchCpuInstance(instance, mapped) ? mapped : type);
    return new (std::nothrow) HandlerImplementation(table);
}

}  // namespace CPIPerClass

CPIPerClassPlugin::CPIPerClassPlugin(const std::string&, uint32_t count, const vuruvi::DoviParameterValue_t* values)
    : zt::FactoryPlugin<CPIPluginInterface>("CPIPerClassPlugin") {
    const vuruvi::DoviParameterValue_t* file = nullptr;
    for (uint32_t i = 0; values && i < count && !file; ++i)
        if (values[i].parameterID == 0) file = &values[i];
    // The plug-in manager passes every parameter, the empty default included: no file named.
    if (!file || !file->stringValue[0]) {
        note("constructed - The CPI file load has been deferred");
        return;
    }
    zt::CPIPerClassParser parser;
    if (!parser.ParseFile(file->stringValue)) return;
    loaded_ = database_.Build(parser.definitions());
    note(loaded_ ? "constructed - CPI file loaded correctly" : "constructed - Original CPI file had errors unfortunately");
}

CPIPerClassPlugin::~CPIPerClassPlugin() { note("destructed"); }

void CPIPerClassPlugin::note(const char* text) const {
    std::printf("%s: %s\n", name.c_str(), text);
    std::fflush(stdout);
}

CPIPluginInterface* CPIPerClassPlugin::create() {
    if (!loaded_) {
        note("create() returned a null interface");
        return nullptr;
    }
    note("create() returns a interface");
    return new (std::nothrow) CPIPerClass::PluginImplementation(database_);
}

Zub::v1::PluginFactory& zt::cpiPerClassPluginFactory() {
    static GenericPluginFactory<CPIPerClassPlugin> factory(cpiPerClassParameters());
    return factory;
}

vuruvi::CAInterface* zt::cpiPerClassEntry() { return &cpiPerClassPluginFactory(); }
