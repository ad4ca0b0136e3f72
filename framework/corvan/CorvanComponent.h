#pragma once
// Base of every generated component: construction from an instance name, a context, a
// parameter map and the type's property table; the "$control" port facing the parent and the
// child-side control port facing the children; messages held until init.

#include "framework/component/CallList.h"
#include "framework/component/ComponentWithPorts.h"
#include "framework/corvan/DebugAdaptorProtocol.h"
#include "framework/component/Params.h"
#include "framework/component/Serializable.h"
#include "framework/component/SerializationInterface.h"
#include "framework/component/ZTControlProtocol.h"
#include "framework/debug/DoviBase.h"
#include "vuruvi/DoviParameterInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::r0main {
class OstrelInstance;
}

namespace zt {
class SimulationContext;
namespace v1_scheduler {
class SchedulerInterfaceForComponents;
}
} // namespace zt

class CorvanComponent : public zt::ComponentWithPorts, public cp::Serializable {
public:
    // One row of a type's property table; the table ends with a null name. length 0 means the
    // value ends at its NUL.
    struct Property {
        const char* name;
        const char* value;
        uint64_t length;
    };

    struct MtDomainsConfig {
        struct Argument {
            std::string text;
            uint64_t position = 0;
        };
        struct Domain {
            std::string name;
            uint64_t position = 0;
            std::vector<Argument> arguments;
        };
        std::string rawText;
        std::string substitutedText;
        std::vector<Domain> domains;
        bool failed = false;
    };

    CorvanComponent(const char* instanceName, zt::SimulationContext* context, const zt::Params& params,
                    const Property* properties);
    ~CorvanComponent() override;

    std::string getHierarchicalName() const override { return fullName; }
    void onSubcomponentAdded(zt::ComponentBase& child) override;
    void onSubcomponentRemoved(zt::ComponentBase& child) override;
    // Children are reached with this component's own name as prefix, whatever the caller passed.
    void populateChildDoviMaps(zt::DoviInterfaceMap& map, const std::string& prefix) override;

    // Delivered through "$control" once holding has ended and while its message behaviour is
    // bound; queued otherwise. A fatal message that cannot be delivered prints the queue and aborts.
    void message(const std::string& text, int32_t level);
    void messagef(int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Ends holding and delivers the queue; what cannot be delivered is printed, not lost.
    void flushMessages();
    void flushMessagesAndPrint(bool print);

    void readMtDomainsConfig(MtDomainsConfig& config);
    // Hands the descriptions and the parameter definitions to the adaptor in `dovi` (when
    // there is one), creates the Ostrel instance and finds the scheduler.
    void setupDebugInterfaces(const std::vector<zt::DoviParameterAccessor>& accessors);
    // The same, with the component's register table first: the device registers (each entry
    // with delegates takes the next of `delegates`), closed by ETFR. The form above has ETFR alone.
    void setupDebugInterfaces(const std::vector<zt::DoviRegisterTableEntry>& registers,
                              const std::vector<zt::DoviRegisterDelegates>& delegates,
                              const std::vector<zt::DoviParameterAccessor>& accessors);

    static void getStringParameter(std::string& out, const zt::Params& set, const std::string& name,
                                   const std::string& defaultValue);
    static int64_t getIntParameter(const zt::Params& set, const std::string& name, int64_t defaultValue,
                                   int64_t minimum, int64_t maximum);
    static bool getBoolParameter(const zt::Params& set, const std::string& name, bool defaultValue);

    // The leading number of the text, with base detection as in C ("0x" hexadecimal, a leading
    // "0" octal); false for a text without digits or beyond 64 bits.
    static bool parsePropertyNumber(const std::string& text, uint64_t& value);

    // The text the ETFR register reads.
    void setExtendedTargetFeatures(const std::string& text) { extendedTargetFeatures = text; }

    std::string makeChildInstanceName(const std::string& childName) const { return fullName + ":" + childName; }

    // Reports that the type saves nothing; components that hold state override it.
    void serialize(cp::SerializationInterface* serializer) override;

protected:
    struct QueuedMessage {
        std::string text;
        int32_t level;
    };

    // Delivers the queue in order while the message behaviour is bound; the rest are printed.
    void deliverQueue();
    void deliver(const std::string& text, int32_t level);

    zt::SimulationContext* simulationContext;
    zt::DoviBase* dovi = nullptr;
    std::map<std::string, vuruvi::CAInterface*> doviMapCache;
    zt::Params params;
    std::map<std::string, std::string> properties;
    zt::DoviProtocol doviProtocol;
    std::map<std::string, std::string> behaviourResults;
    std::unique_ptr<ostrel::r0main::OstrelInstance> ostrelInstance;
    std::string childNamePrefix;
    zt::v1_scheduler::SchedulerInterfaceForComponents* scheduler = nullptr;
    std::vector<vuruvi::DoviParameterInfo_t> parameterInfos;
    std::string fullName;
    zt::ZTControlProtocol controlPort;
    zt::ZTControlProtocol childControlPort;
    std::vector<QueuedMessage> messageQueue;
    bool holdMessages = true;
    bool hasConfigurationErrors = false;
    // What the ETFR register reads; empty unless the type sets it.
    std::string extendedTargetFeatures;
};

// The prefix undeliverable messages are printed with: "ERROR: " for -1 and so on; none for
// levels outside -2 to 2.
const char* messageLevelPrefix(int32_t level);
