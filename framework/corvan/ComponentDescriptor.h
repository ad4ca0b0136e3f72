#pragma once
// A generated component type as data: its properties, parameters, ports, children with their
// factories, settings and filters, connections and the few behaviours of its own. One
// constant descriptor per type; DescriptorComponent interprets it.

#include "framework/corvan/CorvanComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ParameterFilter;

namespace zt {

struct DebugRegisterTables;

class ComponentFactory;
class DescriptorComponent;
class Port;
struct DebugMemoryBehaviours;
struct DoviRegisterDelegates;
struct DoviRegisterTableEntry;

// How a parameter's value is kept and what a write by id does to it. FromRow: a string or a
// Boolean by the row's type; an integer as 32 bits (signed by isSigned), or as 64 bits when its
// range needs more.
enum class ParameterStorage : uint8_t { FromRow, U8, U32, S32, U64, S64, Bool, String };

struct ParameterRow {
    const char* name;
    uint32_t type;  // vuruvi::DOVI_PARAM_STRING, _BOOL or _INT
    int64_t defaultValue;
    int64_t minimum;
    int64_t maximum;
    const char* defaultText;
    const char* description;
    bool runTime = false;
    bool isSigned = true;  // a 32-bit integer kept by FromRow is signed
    uint32_t id = 0;       // 0: the platform-wide id of the name
    ParameterStorage storage = ParameterStorage::FromRow;
    // A count that indexes the characters of this string parameter: no write takes it past
    // the text's length.
    const char* indexes = nullptr;
};

// One entry a composite writes into a child's share of the parameters.
struct ChildSetting {
    const char* parameter;  // path below the child
    const char* value;      // a fixed text, or null
    const char* fromOwn;    // else the text of this own parameter, or null
    // With neither: the child filter's default, when the composite's own map sets nothing.
    // A bound Boolean given inverted ("0" for true), for a child flag that means the opposite.
    bool inverted = false;
    // Else a value computed from the composite's own parameters; the own values are not read
    // yet when children are made, so it asks DescriptorComponent::ownSettingText.
    std::string (*derive)(DescriptorComponent&) = nullptr;
};

struct ChildRow {
    const char* name;
    // A new factory reference; the composite releases it.
    ComponentFactory* (*factory)();
    std::vector<ChildSetting> settings;
    const ParameterFilter* filter = nullptr;
    // Without a factory function the child's factory is found by this type name
    // (ComponentTypes.h); a type nobody registered leaves the child missing.
    const char* typeName = nullptr;
};

struct PortRow {
    const char* name;
    std::unique_ptr<Port> (*make)();
    uint32_t count = 0;  // 0: one port under the name; n: "name[0]" to "name[n-1]"
    // Owned and reachable by connection rows under its name, but never published: the
    // component serves or calls a child through it.
    bool internal = false;
};

enum class ConnectionKind : uint8_t {
    // from => to; "child.port" or "child.port[i]" names a child's port, a name without a dot
    // one of the component's own (published or internal).
    Port,
    // The window start..end (inclusive) of the decoder child named by from reaches to, which
    // sees addresses from 0.
    Range,
    // Element i of the own array from => element i of the own array to, for every i; these
    // rows run after all others.
    ArrayLoop,
};

// The first end makes the connection.
struct ConnectionRow {
    const char* from;
    const char* to;
    ConnectionKind kind = ConnectionKind::Port;
    uint64_t start = 0;
    uint64_t end = 0;
    // Range rows: the device address of start; the window keeps its length.
    uint64_t deviceStart = 0;
    // Range rows: added to start and end, for a window that moves with the component's own
    // parameters (asked through DescriptorComponent::ownSettingText).
    uint64_t (*windowBase)(DescriptorComponent&) = nullptr;
};

// Where a behaviour's own statements stand relative to the walk over the children.
enum class Placement : uint8_t {
    BeforeWalk,
    AfterWalk,
    // The hook is the whole behaviour and calls DescriptorComponent::walk itself, if at all.
    OwnRoutine,
};

// Hooks may be null. construct runs last in the constructor, after children, connections and
// parameter values exist. init, reset, disconnect and terminate stand where their placement
// says; configure and interconnect run after the children's.
struct ComponentBehaviours {
    void (*construct)(DescriptorComponent&) = nullptr;
    void (*configure)(DescriptorComponent&, const Params&) = nullptr;
    void (*init)(DescriptorComponent&) = nullptr;
    void (*interconnect)(DescriptorComponent&) = nullptr;
    void (*reset)(DescriptorComponent&, int32_t) = nullptr;
    void (*terminate)(DescriptorComponent&) = nullptr;
    void (*disconnect)(DescriptorComponent&) = nullptr;
    Placement initPlacement = Placement::BeforeWalk;
    Placement resetPlacement = Placement::BeforeWalk;
    Placement disconnectPlacement = Placement::BeforeWalk;
    Placement terminatePlacement = Placement::BeforeWalk;
    // The device registers the debug view shows before ETFR, asked once when configure makes
    // the adaptor; the delegates must outlive it.
    void (*debugRegisters)(DescriptorComponent&, DebugRegisterTables&) = nullptr;
    // What serves the memory spaces its adaptor row declares.
    DebugMemoryBehaviours (*debugMemory)(DescriptorComponent&) = nullptr;
    // After a debugger's write of the named parameter (not the construction's own writes), for
    // types whose routing or arithmetic rests on the value.
    void (*parameterWritten)(DescriptorComponent&, const char*) = nullptr;
};

// A kind of member object a type declares by row (a bus mapper's remap decision group): made
// first in the constructor, destroyed after the ports, and given atReset (when set) at every
// reset, before the type's own reset statements.
struct MemberKind {
    void* (*create)();
    void (*destroy)(void*);
    void (*atReset)(void*) = nullptr;
};

struct MemberRow {
    const char* name;
    const MemberKind* kind;
};

struct ComponentDescriptor {
    const char* type;  // the class is known as "Component__" followed by the type
    const CorvanComponent::Property* properties;
    std::vector<ParameterRow> parameters;
    std::vector<PortRow> ports;
    std::vector<ChildRow> children;
    std::vector<ConnectionRow> connections;
    bool hasDovi = true;
    const char* description = "";
    const ComponentBehaviours* behaviours = nullptr;
    // The integer write function only checks its pointer and reports every id as undefined.
    bool errorOnlyWrites = false;
    std::vector<MemberRow> members = {};
};

template <class P>
std::unique_ptr<Port> makePort() {
    return std::make_unique<P>();
}

// The parameter definitions a descriptor publishes, ids filled from the platform numbering.
std::vector<vuruvi::DoviParameterInfo_t> describeParameters(const ComponentDescriptor& descriptor);

// The kind a row's value is kept as, FromRow resolved.
ParameterStorage storageOf(const ParameterRow& row);

} // namespace zt
