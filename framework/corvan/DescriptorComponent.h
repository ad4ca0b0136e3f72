#pragma once

#include "framework/corvan/ComponentDescriptor.h"
#include "framework/corvan/CorvanComponent.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zt {

struct DebugMemoryBehaviours;

// One runtime for every generated component type: builds parameters, ports, children and
// connections from the descriptor and serves the control behaviours. The control behaviours
// are answered here alone and passed to the children in child order, skipping children that
// do not implement them.
class DescriptorComponent : public CorvanComponent {
public:
    DescriptorComponent(const ComponentDescriptor& descriptor, const char* instanceName, SimulationContext* context,
                        const Params& params);
    ~DescriptorComponent() override;

    std::string getTypeName() const override { return className(); }
    std::string className() const { return std::string("Component__") + descriptor_.type; }
    const ComponentDescriptor& descriptor() const { return descriptor_; }

    void populateDoviMap(DoviInterfaceMap& map, const std::string& prefix) override;

    // Current values of the component's own parameters.
    int64_t intParameter(const std::string& name) const;
    bool boolParameter(const std::string& name) const { return intParameter(name) != 0; }
    const std::string& stringParameter(const std::string& name) const;
    // The value as parameter maps carry it: the text, or the number in decimal.
    std::string parameterText(const std::string& name) const;

    // The parameter access functions a debugger reaches through the adaptor; value points to a
    // uint64_t (integer and Boolean forms) or a std::string (string forms).
    static int32_t parameterReadFunc(void* component, uint32_t id, void* value);
    static int32_t parameterWriteFunc(void* component, uint32_t id, void* value);
    static int32_t parameterReadStringFunc(void* component, uint32_t id, void* value);
    static int32_t parameterWriteStringFunc(void* component, uint32_t id, void* value);
    // The name lookup: the id of the component's parameter of that name, 0 for a name it does
    // not have, 0xFFFFFFFF for the empty name.
    uint32_t parameterId(const std::string& name) const;

    ComponentBase* child(const std::string& name) const;
    // An own parameter's value as the parameter map gives it, clamped and stored as its write
    // function would; usable while the children are made, before the own values are applied.
    std::string ownSettingText(const char* name) { return boundSettingText(name); }
    void report(int32_t level, const std::string& text) { message(text, level); }

    // Calls one control behaviour on every child in child order, skipping a child that does
    // not implement it; for hooks that are their behaviour's own routine.
    template <class Connector, class... Args>
    void walk(Connector ZTControlProtocol::*behaviour, const Args&... args);

    // An own internal port, or null.
    Port* internalPort(const std::string& name) const;
    // The object of a member row, or null.
    void* member(const std::string& name) const;
    // The files loaded through the debug port, each with its command line.
    const std::map<std::string, std::string>& applications() const { return applications_; }

protected:
    // The memory behaviours a memory-like type hands its debug adaptor, and the byte count that
    // sizes a RAM space; none by default.
    virtual DebugMemoryBehaviours debugMemory(uint64_t* size);

private:
    struct ChildSlot {
        std::string name;
        ComponentBase* component;
        // Reaches only this child's "$control", so the walk can skip what it does not implement.
        std::unique_ptr<ZTControlProtocol> control;
    };
    struct OwnPort {
        const PortRow* row;
        std::unique_ptr<Port> port;
        uint32_t index;  // within its array
    };
    struct MemberSlot {
        const MemberRow* row;
        // Released by its kind, also when a later step of the constructor throws.
        std::unique_ptr<void, void (*)(void*)> object;
    };
    struct ParameterSlot {
        const ParameterRow* row;
        uint32_t id;
        int64_t number = 0;  // as the storage kind reads back, extended to 64 bits
        std::string text;
        ParameterStorage storage = ParameterStorage::FromRow;
    };

    void readParameters();
    void createMembers();
    void createPorts();
    void createChildren();
    void bindControl();
    void wireChildControl();
    void bindDoviPort();
    void publishPorts();
    void connect();
    void connectPorts(const ConnectionRow& row);
    void connectRange(const ConnectionRow& row);
    void connectArrays(const ConnectionRow& row);
    // A bound child setting: the value the own parameter takes from the map, stored as its
    // write function stores it, before the own values themselves are applied.
    std::string boundSettingText(const char* ownParameter);
    Port* resolvePort(const std::string& path);
    bool namesMissingChild(const std::string& path, bool wholeNameIsChild) const;
    ParameterSlot* findParameter(uint32_t id, bool wantString);
    const ParameterSlot* findParameter(const std::string& name) const;
    int32_t access(uint32_t id, void* value, bool wantString, bool write, const char* function);
    // Reads or writes the value behind the pointer with the slot's storage rules; integer
    // writes are clamped into the declared range.
    void transfer(ParameterSlot& slot, void* value, bool write);
    // The largest value a count that indexes a text may take, or UINT64_MAX.
    uint64_t indexLimit(const ParameterSlot& slot) const;
    // The integer of a parameter text; warns and gives the default when it does not parse.
    int64_t initialInteger(const ParameterRow& row);
    std::vector<DoviParameterAccessor> describeParameterAccess();

    // The descriptor's own behaviour, when it has one.
    template <class... Params, class... Args>
    void runHook(void (*ComponentBehaviours::*hook)(DescriptorComponent&, Params...), const Args&... args);
    template <class... Params, class... Args>
    void runPlaced(Placement placement, void (*ComponentBehaviours::*hook)(DescriptorComponent&, Params...),
                   void (DescriptorComponent::*walker)(Params...), const Args&... args);
    void walkInit();
    void walkReset(int32_t level);
    void walkDisconnect();
    void walkTerminate();

    void onConfigure(const Params& config);
    void onInit();
    void onInterconnect();
    void onReset(int32_t level);
    void onLoadApplicationFile(const std::string& file);
    void onSerializeState(const char* name, cp::SerializationInterface* serializer);
    void onDisconnect();
    void onTerminate();
    void onStep();
    std::string onGetProperty(const std::string& name);
    // What the adaptor asks the component through its Dovi port.
    vuruvi::DoviReturn_t doviGetProperty(const std::string& name, std::string& value);
    void doviLoadApplicationFile(const std::string& file);
    void doviGetApplications(std::map<std::string, std::string>& applications);

    // The destructor releases these in its own order, not in declaration order.
    const ComponentDescriptor& descriptor_;
    std::vector<ParameterSlot> parameters_;
    std::vector<OwnPort> ownPorts_;
    std::vector<ChildSlot> children_;
    std::vector<std::string> missingChildren_;
    bool doviMapBuilt_ = false;
    bool initialValuesApplied_ = false;
    std::vector<MemberSlot> members_;
    std::unique_ptr<Port> addressMap_;
    std::map<std::string, std::string> applications_;
    bool terminated_ = false;
    bool configured_ = false;
};

template <class Connector, class... Args>
void DescriptorComponent::walk(Connector ZTControlProtocol::*behaviour, const Args&... args) {
    for (ChildSlot& slot : children_) {
        Connector& connector = (*slot.control).*behaviour;
        if (connector.reachesBehaviour())
            connector(args...);
    }
}

// Copies every entry of from into into under prefix + key, replacing entries of the same key.
void addPrefixedDoviMapEntries(const DoviInterfaceMap& from, DoviInterfaceMap& into, const std::string& prefix);

} // namespace zt
