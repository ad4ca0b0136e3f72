#pragma once
// Prints the events of every "ArchMsg.<category>.<message>" source of every component as
// messages on standard output or in a file: unusual software behaviour that models report.
// Two factories make it: the exported "ArchMsgTrace" one with six parameters, and the built-in
// "UnpredArchMsg" that keeps only sources tagged "UNPREDICTABLE" and prints only when enabled.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/trace/plugins/PluginInterfaces.h"
#include "framework/trace/plugins/TraceMessage.h"
#include "vuruvi/CAInterfaceRegistry.h"

namespace zt {

class ArchMsgTrace : public Zub::v1::PluginInstance {
public:
    struct SourceInfo {
        ArchMsgTrace* owner = nullptr;
        std::unique_ptr<MessageTemplate> message;
        std::string componentName;
        std::string shortName;
        std::string sourceName;
        std::string messageName;
        uint64_t fieldMask = 0;
        Zub::v1::TraceSource* source = nullptr;
        Zub::v1::EventClass* eventClass = nullptr;
        std::unique_ptr<KeyCompare> keyCompare;
        SourceDescription description;

        bool sameSource(const SourceInfo& other) const {
            return componentName == other.componentName && sourceName == other.sourceName &&
                   fieldMask == other.fieldMask;
        }
    };

    ArchMsgTrace(const std::string& fullName, uint32_t count, const vuruvi::DoviParameterValue_t* values,
                 bool enabled);
    // Detaches from every source it observes, then closes the output.
    ~ArchMsgTrace() override;
    ArchMsgTrace(const ArchMsgTrace&) = delete;
    ArchMsgTrace& operator=(const ArchMsgTrace&) = delete;

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
    vuruvi::DoviReturn_t RegisterSimulation(vuruvi::CAInterface* registry) override;
    void Release() override { delete this; }
    const char* GetName() const override { return name_.c_str(); }

    const std::vector<std::unique_ptr<SourceInfo>>& sources() const { return sources_; }
    // "*" and "?" only: no character classes, no escapes.
    static bool globMatch(const std::string& pattern, const std::string& text);

private:
    static void onEvent(void* userData, const Zub::v1::EventClass* eventClass, const uint8_t* record);
    void applyValue(const vuruvi::DoviParameterValue_t& value);
    void openOutput(const std::string& fileName);
    void closeOutput();
    void setFilterTags(const std::string& text);
    bool isAllowed(const std::string& path, const std::string& messageName, const std::string& category) const;
    std::vector<std::unique_ptr<SourceInfo>> collectSources();
    void refreshSources();
    void compileMessage(SourceInfo& info);

    Zub::v1::SystemTraceInterface* systemTrace_ = nullptr;
    std::string name_;
    std::string outputFileName_;
    FILE* output_ = stdout;
    bool enabled_;
    bool suppressRepeated_ = true;
    bool exitOnFirstOutput_ = false;
    std::vector<std::unique_ptr<SourceInfo>> sources_;
    std::vector<std::string> suppressSources_;
    std::vector<std::string> suppressCategories_;
    MessageBuffer outputBuffer_;
    std::unordered_set<std::string> filterTags_;
    vuruvi::CAInterfaceRegistry registry_{"ArchMsgTrace"};
};

// The factories; each is one object of the library.
Zub::v1::PluginFactory& archMsgTracePluginFactory();
Zub::v1::PluginFactory& unpredArchMsgPluginFactory();

}  // namespace zt

// The exported entry point of the "ArchMsgTrace" factory.
extern "C" vuruvi::CAInterface* ArchMsgTrace_GetCAInterface();
