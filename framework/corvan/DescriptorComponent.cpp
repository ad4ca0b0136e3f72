#include "framework/corvan/DescriptorComponent.h"

#include "framework/corvan/DescriptorFactory.h"
#include "framework/corvan/ComponentTypes.h"
#include "framework/corvan/DebugDescriptions.h"
#include "framework/corvan/GeneratedDoviAdaptor.h"

#include "framework/component/Component.h"
#include "framework/component/ComponentFactory.h"
#include "framework/component/DescriptorParameterIds.h"
#include "framework/component/ParameterFilter.h"
#include "framework/component/ParameterLog.h"
#include "framework/component/StringUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace zt {

std::vector<vuruvi::DoviParameterInfo_t> describeParameters(const ComponentDescriptor& descriptor) {
    std::vector<vuruvi::DoviParameterInfo_t> infos;
    for (const ParameterRow& row : descriptor.parameters)
        infos.emplace_back(row.id ? row.id : platformParameterId(descriptor.type, row.name), row.name, row.type,
                           row.description,
                           row.runTime, row.minimum, row.maximum, row.defaultValue, row.defaultText);
    return infos;
}

ParameterStorage storageOf(const ParameterRow& row) {
    if (row.storage != ParameterStorage::FromRow)
        return row.storage;
    if (row.type == vuruvi::DOVI_PARAM_STRING)
        return ParameterStorage::String;
    if (row.type == vuruvi::DOVI_PARAM_BOOL)
        return ParameterStorage::Bool;
    const bool wide = row.maximum >= row.minimum && (row.maximum > INT64_C(0xFFFFFFFF) || row.minimum < INT32_MIN);
    if (wide)
        return row.minimum < 0 ? ParameterStorage::S64 : ParameterStorage::U64;
    return row.isSigned ? ParameterStorage::S32 : ParameterStorage::U32;
}

void addPrefixedDoviMapEntries(const DoviInterfaceMap& from, DoviInterfaceMap& into, const std::string& prefix) {
    for (const auto& [key, interface] : from)
        into[prefix + key] = interface;
}

namespace {

// The internal port through which range rows ask a decoder child for its windows.
class AddressMapPort : public Port {
public:
    AddressMapPort() : Port("Vyx::Builtin.AddressablePortProtocol") {}
    SlaveConnector<Port*(uint64_t, uint64_t, uint64_t, uint64_t)> mapRange{this, "mapRange"};
    SlaveConnector<void(Port*)> unmapRange{this, "unmapRange"};
    SlaveConnector<Port*()> mapDefault{this, "mapDefault"};
};

// "name[i]" splits into the name and i; any other text is a name alone (index -1).
std::pair<std::string, int32_t> splitElement(const std::string& text) {
    size_t open = text.find('[');
    if (open == std::string::npos || text.back() != ']' || open + 2 > text.size() - 1)
        return {text, -1};
    const std::string digits = text.substr(open + 1, text.size() - open - 2);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
        return {text, -1};
    return {text.substr(0, open), static_cast<int32_t>(std::stoi(digits))};
}

std::string emptyText(void*, const std::string&) { return std::string(); }
void engineNothing(void*) {}
void engineSetSimulationEngine(void*, SimulationEngine*) {}

} // namespace

// Ports exist before the children, and are published only once every child is wired, so the
// connection rows are the first to see them; parameter values come last.
DescriptorComponent::DescriptorComponent(const ComponentDescriptor& descriptor, const char* instanceName,
                                         SimulationContext* context, const Params& params_)
    : CorvanComponent(instanceName, context, params_, descriptor.properties), descriptor_(descriptor) {
    createMembers();
    createPorts();
    MtDomainsConfig domains;
    readMtDomainsConfig(domains);
    createChildren();
    bindControl();
    wireChildControl();
    bindDoviPort();
    publishPorts();
    connect();
    readParameters();
    runHook(&ComponentBehaviours::construct);
}

// The reverse of construction; the base then deletes the adaptor and, last, the children in
// creation order, so no child is reached through a port of this component once it goes.
DescriptorComponent::~DescriptorComponent() {
    addressMap_.reset();
    parameters_.clear();
    for (auto slot = children_.rbegin(); slot != children_.rend(); ++slot)
        slot->control.reset();
    while (!ownPorts_.empty())
        ownPorts_.pop_back();
    while (!members_.empty())
        members_.pop_back();
}

void DescriptorComponent::readParameters() {
    // The definitions the type's factory publishes as its own entry.
    const ComponentFactory::TargetEntry& own = DescriptorComponentFactory::ownEntry(descriptor_);
    parameterInfos.assign(own.parameterInfos, own.parameterInfos + own.parameterCount);
    for (size_t i = 0; i < descriptor_.parameters.size(); ++i) {
        const ParameterRow& row = descriptor_.parameters[i];
        parameters_.push_back({&row, parameterInfos[i].id, 0, std::string(), storageOf(row)});
        if (parameters_.back().id == 0) {
            message(fullName + ": parameter '" + row.name + "' has no platform-wide id", kSeverityError);
            hasConfigurationErrors = true;
        }
    }
    // As a generated constructor does it: by the id the name lookup gives, through the write
    // functions, in table order. A row without an id (reported above) is still given its value.
    for (ParameterSlot& slot : parameters_) {
        const ParameterRow& row = *slot.row;
        const uint32_t id = parameterId(row.name);
        auto write = [&](void* value, bool text) {
            if (slot.id == 0)
                transfer(slot, value, true);
            else if (text)
                parameterWriteStringFunc(this, id, value);
            else
                parameterWriteFunc(this, id, value);
        };
        const char* defaultText = row.defaultText ? row.defaultText : "";
        if (row.type == vuruvi::DOVI_PARAM_STRING) {
            std::string text;
            getStringParameter(text, params, row.name, defaultText);
            write(&text, true);
        } else if (row.type == vuruvi::DOVI_PARAM_BOOL) {
            bool fallback = *defaultText ? parseBool(defaultText) : row.defaultValue != 0;
            uint64_t value = getBoolParameter(params, row.name, fallback) ? 1 : 0;
            write(&value, false);
        } else if (row.type == vuruvi::DOVI_PARAM_INT) {
            uint64_t value = static_cast<uint64_t>(initialInteger(row));
            write(&value, false);
        }
    }
    // A count applied before the text it indexes was not limited by it.
    initialValuesApplied_ = true;
    for (ParameterSlot& slot : parameters_) {
        if (slot.row->indexes && static_cast<uint64_t>(slot.number) > indexLimit(slot))
            slot.number = static_cast<int64_t>(indexLimit(slot));
    }
}

int64_t DescriptorComponent::initialInteger(const ParameterRow& row) {
    const std::string& text = params.getValue(row.name);
    if (text.empty())
        return row.defaultValue;
    uint64_t value = 0;
    if (parseParameterInteger(text, value))
        return static_cast<int64_t>(value);
    message(fullName + ": parameter '" + row.name + "': '" + shownParameterValue(row.name, text) +
                "' is not an integer; the default " + std::to_string(row.defaultValue) + " is used",
            kSeverityWarning);
    return row.defaultValue;
}

void DescriptorComponent::createMembers() {
    for (const MemberRow& row : descriptor_.members)
        members_.push_back({&row, {row.kind->create(), row.kind->destroy}});
}

void DescriptorComponent::createPorts() {
    for (const PortRow& row : descriptor_.ports) {
        const uint32_t count = row.count ? row.count : 1;
        for (uint32_t index = 0; index < count; ++index)
            ownPorts_.push_back({&row, row.make(), index});
    }
}

void DescriptorComponent::publishPorts() {
    for (OwnPort& own : ownPorts_) {
        if (own.row->internal)
            continue;
        if (own.row->count == 0)
            publishPort(own.row->name, *own.port);
        else
            publishPortArrayElement(own.row->name, own.index, *own.port);
    }
}

Port* DescriptorComponent::internalPort(const std::string& name) const {
    for (const OwnPort& own : ownPorts_)
        if (own.row->internal && name == own.row->name && own.row->count == 0)
            return own.port.get();
    return nullptr;
}

void* DescriptorComponent::member(const std::string& name) const {
    for (const MemberSlot& slot : members_)
        if (name == slot.row->name)
            return slot.object.get();
    return nullptr;
}

std::string DescriptorComponent::boundSettingText(const char* ownParameter) {
    for (const ParameterRow& row : descriptor_.parameters) {
        if (std::string(ownParameter) != row.name)
            continue;
        const char* defaultText = row.defaultText ? row.defaultText : "";
        ParameterSlot scratch{&row, 0, 0, std::string(), storageOf(row)};
        if (row.type == vuruvi::DOVI_PARAM_STRING) {
            getStringParameter(scratch.text, params, row.name, defaultText);
            return scratch.text;
        }
        uint64_t value = 0;
        if (row.type == vuruvi::DOVI_PARAM_BOOL) {
            bool fallback = *defaultText ? parseBool(defaultText) : row.defaultValue != 0;
            value = getBoolParameter(params, row.name, fallback) ? 1 : 0;
        } else {
            // Text that is no integer is reported once, when the own values are applied.
            const std::string& text = params.getValue(row.name);
            value = static_cast<uint64_t>(row.defaultValue);
            uint64_t parsed = 0;
            if (!text.empty() && parseParameterInteger(text, parsed))
                value = parsed;
        }
        transfer(scratch, &value, true);
        return scratch.storage == ParameterStorage::U64 ? std::to_string(static_cast<uint64_t>(scratch.number))
                                                        : std::to_string(scratch.number);
    }
    return std::string();
}

// Every child's factory is obtained before the first child is made, and released after the
// last, as the generated constructors do.
void DescriptorComponent::createChildren() {
    auto release = [](ComponentFactory* factory) {
        if (factory)
            factory->release();
    };
    std::vector<std::unique_ptr<ComponentFactory, decltype(release)>> factories;
    for (const ChildRow& row : descriptor_.children)
        factories.emplace_back(newChildFactory(row), release);
    for (size_t i = 0; i < descriptor_.children.size(); ++i) {
        const ChildRow& row = descriptor_.children[i];
        Params share = params.childParams(row.name);
        for (const ChildSetting& setting : row.settings) {
            if (setting.value)
                share[setting.parameter] = setting.value;
            else if (setting.fromOwn && setting.inverted)
                share[setting.parameter] = boundSettingText(setting.fromOwn) == "0" ? "1" : "0";
            else if (setting.fromOwn)
                share[setting.parameter] = boundSettingText(setting.fromOwn);
            else if (setting.derive)
                share[setting.parameter] = setting.derive(*this);
            else if (row.filter && !share.contains(setting.parameter))
                row.filter->applyFixedValue(share[setting.parameter], setting.parameter);
        }
        ComponentFactory* factory = factories[i].get();
        const std::string childName = makeChildInstanceName(row.name);
        if (factory)
            ParamsLogger::logParameters(dottedInstanceName(childName), share);
        ComponentBase* created = factory ? factory->instantiate(childName, simulationContext, share) : nullptr;
        if (!created) {
            message(fullName + ": could not create subcomponent '" + row.name + "'", kSeverityError);
            hasConfigurationErrors = true;
            missingChildren_.push_back(row.name);
            continue;
        }
        addSubcomponent(std::unique_ptr<ComponentBase>(created));
        children_.push_back({row.name, created, std::make_unique<ZTControlProtocol>()});
    }
}

void DescriptorComponent::wireChildControl() {
    for (ChildSlot& slot : children_)
        slot.control->connect(slot.component->findPort("$control"));
}

// A child port that is not published prints the child's port listing and gives the null port,
// which pairs nothing: the list goes on without that binding.
Port* DescriptorComponent::resolvePort(const std::string& path) {
    size_t dot = path.find('.');
    if (dot == std::string::npos) {
        if (Port* internal = internalPort(path))
            return internal;
        return lookupPort(path);
    }
    ComponentBase* owner = child(path.substr(0, dot));
    if (!owner)
        return nullptr;
    auto [name, index] = splitElement(path.substr(dot + 1));
    return index < 0 ? &owner->findPort(name) : &owner->findPortElement(name, index);
}

// A range row names the decoder child alone; elsewhere a name without a dot is an own port.
bool DescriptorComponent::namesMissingChild(const std::string& path, bool wholeNameIsChild) const {
    size_t dot = path.find('.');
    if (dot == std::string::npos && !wholeNameIsChild)
        return false;
    const std::string name = path.substr(0, dot);
    return std::find(missingChildren_.begin(), missingChildren_.end(), name) != missingChildren_.end();
}

// Rows run in their order, own-array loops after all others. A pair of ports whose behaviours
// do not match ends the process in Port::connectTo.
void DescriptorComponent::connect() {
    for (const ConnectionRow& row : descriptor_.connections) {
        // A child that could not be made was reported already; its rows are left out, never reached.
        if (namesMissingChild(row.from, row.kind == ConnectionKind::Range) || namesMissingChild(row.to, false)) {
            message(fullName + ": connection '" + row.from + "' to '" + row.to +
                        "' skipped: its subcomponent was not created",
                    kSeverityWarning);
            continue;
        }
        if (row.kind == ConnectionKind::Port)
            connectPorts(row);
        else if (row.kind == ConnectionKind::Range)
            connectRange(row);
    }
    for (const ConnectionRow& row : descriptor_.connections)
        if (row.kind == ConnectionKind::ArrayLoop)
            connectArrays(row);
}

void DescriptorComponent::connectPorts(const ConnectionRow& row) {
    Port* to = resolvePort(row.to);
    Port* from = resolvePort(row.from);
    if (!from || !to) {
        message(fullName + ": cannot connect '" + row.from + "' to '" + row.to + "': no such port", kSeverityError);
        hasConfigurationErrors = true;
        return;
    }
    from->connect(*to);
}

// The decoder makes an output for the window only when asked, so no row can name it: the
// address-map port asks, and is let go again so the next window starts from the same state.
void DescriptorComponent::connectRange(const ConnectionRow& row) {
    if (!addressMap_) {
        addressMap_ = std::make_unique<AddressMapPort>();
        addressMap_->setName("tmp_addressmap_control");
        addressMap_->setParent(this);
    }
    auto& control = static_cast<AddressMapPort&>(*addressMap_);
    ComponentBase* decoder = child(row.from);
    Port* target = resolvePort(row.to);
    Port* output = nullptr;
    if (decoder && target) {
        Port& ranges = decoder->findPort("devud_m_range");
        control.connect(ranges);
        const uint64_t base = row.windowBase ? row.windowBase(*this) : 0;
        if (control.mapRange.isBound())
            output = control.mapRange(base + row.start, base + row.end, row.deviceStart,
                                      row.deviceStart + (row.end - row.start));
        control.disconnectFrom(ranges);
    }
    if (!output || !target) {
        message(fullName + ": cannot map '" + row.to + "' on '" + row.from + "'", kSeverityError);
        hasConfigurationErrors = true;
        return;
    }
    output->connect(*target);
}

void DescriptorComponent::connectArrays(const ConnectionRow& row) {
    std::vector<Port*> from, to;
    for (OwnPort& own : ownPorts_) {
        if (own.row->count == 0)
            continue;
        if (row.from == std::string(own.row->name))
            from.push_back(own.port.get());
        if (row.to == std::string(own.row->name))
            to.push_back(own.port.get());
    }
    if (from.empty() || from.size() != to.size()) {
        message(fullName + ": cannot connect the arrays '" + row.from + "' and '" + row.to + "'", kSeverityError);
        hasConfigurationErrors = true;
        return;
    }
    for (size_t i = 0; i < from.size(); ++i)
        from[i]->connect(*to[i]);
}

// Eleven behaviours answered here alone (a leaf's walks visit nobody); the engine-only ones
// do nothing. interrupt and
// setParameterAttribute stay unbound, and so do the outgoing quit and message: a binding there
// would swallow what the component reports upwards.
void DescriptorComponent::bindControl() {
    ZTControlProtocol& c = controlPort;
    c.configure.bind<&DescriptorComponent::onConfigure>(this);
    c.init.bind<&DescriptorComponent::onInit>(this);
    c.interconnect.bind<&DescriptorComponent::onInterconnect>(this);
    c.reset.bind<&DescriptorComponent::onReset>(this);
    c.loadApplicationFile.bind<&DescriptorComponent::onLoadApplicationFile>(this);
    c.serializeState.bind<&DescriptorComponent::onSerializeState>(this);
    c.disconnect.bind<&DescriptorComponent::onDisconnect>(this);
    c.terminate.bind<&DescriptorComponent::onTerminate>(this);
    c.populateDoviMap.bind<&DescriptorComponent::populateDoviMap>(this);
    c.step.bind<&DescriptorComponent::onStep>(this);
    c.getProperty.bind<&DescriptorComponent::onGetProperty>(this);
    c.bypass.bind(this, &emptyText);
    c.callSimEngine.bindDefault(this, &emptyText);
    c.run.bind(this, &engineNothing);
    c.stop.bind(this, &engineNothing);
    c.idle.bind(this, &engineNothing);
    c.setSimulationEngine.bind(this, &engineSetSimulationEngine);
    for (DirectedConnectorBase* behaviour :
         std::initializer_list<DirectedConnectorBase*>{&c.configure, &c.init, &c.interconnect, &c.reset,
                                                       &c.loadApplicationFile, &c.serializeState, &c.disconnect,
                                                       &c.terminate, &c.populateDoviMap, &c.step, &c.getProperty})
        behaviour->setLocal(true);
}

void DescriptorComponent::bindDoviPort() {
    doviProtocol.GetProperty.bind<&DescriptorComponent::doviGetProperty>(this);
    doviProtocol.LoadApplicationFile.bind<&DescriptorComponent::doviLoadApplicationFile>(this);
    doviProtocol.GetApplicationsAndCommandLineParams.bind<&DescriptorComponent::doviGetApplications>(this);
}

// The children learn of the file first; the file is then listed once, however often it comes.
void DescriptorComponent::doviLoadApplicationFile(const std::string& file) {
    onLoadApplicationFile(file);
    applications_[file] = std::string();
}

void DescriptorComponent::doviGetApplications(std::map<std::string, std::string>& applications) {
    applications = applications_;
}

vuruvi::DoviReturn_t DescriptorComponent::doviGetProperty(const std::string& name, std::string& value) {
    auto found = properties.find(name);
    if (found == properties.end()) {
        value.clear();
        return vuruvi::DOVI_STATUS_GeneralError;
    }
    value = found->second;
    return vuruvi::DOVI_STATUS_OK;
}

template <class... Params, class... Args>
void DescriptorComponent::runHook(void (*ComponentBehaviours::*hook)(DescriptorComponent&, Params...),
                                  const Args&... args) {
    const ComponentBehaviours* behaviours = descriptor_.behaviours;
    if (behaviours && behaviours->*hook)
        (behaviours->*hook)(*this, args...);
}

template <class... Params, class... Args>
void DescriptorComponent::runPlaced(Placement placement,
                                    void (*ComponentBehaviours::*hook)(DescriptorComponent&, Params...),
                                    void (DescriptorComponent::*walker)(Params...), const Args&... args) {
    const ComponentBehaviours* behaviours = descriptor_.behaviours;
    const bool hasHook = behaviours && behaviours->*hook;
    if (hasHook && placement == Placement::OwnRoutine) {
        (behaviours->*hook)(*this, args...);
        return;
    }
    if (hasHook && placement == Placement::BeforeWalk)
        (behaviours->*hook)(*this, args...);
    (this->*walker)(args...);
    if (hasHook && placement == Placement::AfterWalk)
        (behaviours->*hook)(*this, args...);
}

void DescriptorComponent::walkInit() { walk(&ZTControlProtocol::init); }
void DescriptorComponent::walkReset(int32_t level) { walk(&ZTControlProtocol::reset, level); }
void DescriptorComponent::walkDisconnect() { walk(&ZTControlProtocol::disconnect); }
void DescriptorComponent::walkTerminate() { walk(&ZTControlProtocol::terminate); }

namespace {
const ComponentBehaviours kNoBehaviours;
}

// Children first, so their adaptors exist when this component builds its own map from them;
// the component's own statements then find its adaptor set up but not yet complete.
DebugMemoryBehaviours DescriptorComponent::debugMemory(uint64_t* size) {
    *size = 0;
    return {};
}

void DescriptorComponent::onConfigure(const Params& config) {
    configured_ = true;
    for (ChildSlot& slot : children_) {
        if (slot.control->configure.isBound())
            slot.control->configure(config.childParams(slot.name));
    }
    if (descriptor_.hasDovi && !dovi) {
        ComponentWithPorts* engine = simulationContext ? simulationContext->getSimulationEngine() : nullptr;
        const ComponentBehaviours& b = descriptor_.behaviours ? *descriptor_.behaviours : kNoBehaviours;
        if (const GeneratedAdaptorRow* row = findGeneratedAdaptorRow(descriptor_.type)) {
            uint64_t memorySize = 0;
            const DebugMemoryBehaviours memory = b.debugMemory ? b.debugMemory(*this) : debugMemory(&memorySize);
            dovi = new GeneratedDoviAdaptor(*row, this, engine, memory, memorySize);
        } else {
            dovi = new DoviBase(fullName, engine);
            dovi->setTargetName(descriptor_.type);
            auto version = properties.find("version");
            dovi->setTargetVersion(version == properties.end() ? "" : version->second.c_str());
        }
        if (b.debugRegisters) {
            DebugRegisterTables device;
            b.debugRegisters(*this, device);
            setupDebugInterfaces(device.registers, device.delegates, describeParameterAccess());
        } else {
            setupDebugInterfaces(describeParameterAccess());
        }
        // The component is the end that implements the port's master behaviours.
        doviProtocol.connect(dovi->doviPort());
    }
    runHook(&ComponentBehaviours::configure, config);
    DoviInterfaceMap throwAway;
    populateDoviMap(throwAway, "");
    if (dovi)
        dovi->markSetupComplete();
}

void DescriptorComponent::onInit() {
    flushMessages();
    const ComponentBehaviours& b = descriptor_.behaviours ? *descriptor_.behaviours : kNoBehaviours;
    runPlaced(b.initPlacement, &ComponentBehaviours::init, &DescriptorComponent::walkInit);
}

void DescriptorComponent::onInterconnect() {
    runHook(&ComponentBehaviours::interconnect);
    walk(&ZTControlProtocol::interconnect);
}

// The prologue comes first whatever the type adds; remembered routing decisions may rest on
// state the reset is about to change.
void DescriptorComponent::onReset(int32_t level) {
    flushMessagesAndPrint(false);
    if (hasConfigurationErrors)
        message("Shutting down due to prior errors.", kSeverityFatal);
    for (MemberSlot& slot : members_)
        if (slot.row->kind->atReset)
            slot.row->kind->atReset(slot.object.get());
    const ComponentBehaviours& b = descriptor_.behaviours ? *descriptor_.behaviours : kNoBehaviours;
    runPlaced(b.resetPlacement, &ComponentBehaviours::reset, &DescriptorComponent::walkReset, level);
}

void DescriptorComponent::onLoadApplicationFile(const std::string& file) {
    walk(&ZTControlProtocol::loadApplicationFile, file);
}

void DescriptorComponent::onSerializeState(const char*, cp::SerializationInterface* serializer) {
    serialize(serializer);
}

void DescriptorComponent::onDisconnect() {
    const ComponentBehaviours& b = descriptor_.behaviours ? *descriptor_.behaviours : kNoBehaviours;
    runPlaced(b.disconnectPlacement, &ComponentBehaviours::disconnect, &DescriptorComponent::walkDisconnect);
}

void DescriptorComponent::onStep() { walk(&ZTControlProtocol::step); }

// Runs once: the type's run objects go with its statements, the adaptor last. The cached map
// points at adaptors that are about to go, so it goes with them.
void DescriptorComponent::onTerminate() {
    if (terminated_)
        return;
    terminated_ = true;
    const ComponentBehaviours& b = descriptor_.behaviours ? *descriptor_.behaviours : kNoBehaviours;
    runPlaced(b.terminatePlacement, &ComponentBehaviours::terminate, &DescriptorComponent::walkTerminate);
    doviMapCache.clear();
    doviMapBuilt_ = false;
    configured_ = false;
    delete dovi;
    dovi = nullptr;
}

std::string DescriptorComponent::onGetProperty(const std::string& name) {
    auto found = properties.find(name);
    return found == properties.end() ? std::string() : found->second;
}

// The own map is built once, each child's entries under "name."; a later key wins there. What
// the destination already holds is kept. A map asked for before configure made the adaptors is
// handed out but not kept: it would miss them for good.
void DescriptorComponent::populateDoviMap(DoviInterfaceMap& map, const std::string& prefix) {
    if (!doviMapBuilt_) {
        doviMapCache.clear();
        if (dovi)
            doviMapCache[getName()] = dovi;
        for (ChildSlot& slot : children_) {
            if (!slot.control->populateDoviMap.isBound())
                continue;
            DoviInterfaceMap childMap;
            slot.control->populateDoviMap(childMap, "");
            addPrefixedDoviMapEntries(childMap, doviMapCache, getName() + ".");
        }
        doviMapBuilt_ = configured_;
    }
    for (const auto& [key, interface] : doviMapCache)
        map.emplace(prefix + key, interface);
}

ComponentBase* DescriptorComponent::child(const std::string& name) const {
    for (const ChildSlot& slot : children_)
        if (slot.name == name)
            return slot.component;
    return nullptr;
}

DescriptorComponent::ParameterSlot* DescriptorComponent::findParameter(uint32_t id, bool wantString) {
    for (ParameterSlot& slot : parameters_)
        if (slot.id == id && (slot.storage == ParameterStorage::String) == wantString)
            return &slot;
    return nullptr;
}

const DescriptorComponent::ParameterSlot* DescriptorComponent::findParameter(const std::string& name) const {
    for (const ParameterSlot& slot : parameters_)
        if (name == slot.row->name)
            return &slot;
    return nullptr;
}

int64_t DescriptorComponent::intParameter(const std::string& name) const {
    const ParameterSlot* slot = findParameter(name);
    return slot ? slot->number : 0;
}

std::string DescriptorComponent::parameterText(const std::string& name) const {
    const ParameterSlot* slot = findParameter(name);
    if (!slot)
        return std::string();
    switch (slot->storage) {
    case ParameterStorage::String: return slot->text;
    case ParameterStorage::U64: return std::to_string(static_cast<uint64_t>(slot->number));
    default: return std::to_string(slot->number);
    }
}

const std::string& DescriptorComponent::stringParameter(const std::string& name) const {
    static const std::string kNone;
    const ParameterSlot* slot = findParameter(name);
    return slot ? slot->text : kNone;
}

uint32_t DescriptorComponent::parameterId(const std::string& name) const {
    if (name.empty())
        return 0xFFFFFFFFu;
    const ParameterSlot* slot = findParameter(name);
    return slot ? slot->id : 0;
}

int32_t DescriptorComponent::access(uint32_t id, void* value, bool wantString, bool write, const char* function) {
    // The string forms are called with a string object; a null one is refused, not read.
    if (!value)
        return 3;
    const bool refused = descriptor_.errorOnlyWrites && write && !wantString;
    ParameterSlot* slot = refused ? nullptr : findParameter(id, wantString);
    if (!slot) {
        std::printf("error: %s::%s: undefined parameter id '0x%08x'\n", className().c_str(), function, id);
        std::fflush(stdout);
        return 1;
    }
    transfer(*slot, value, write);
    if (write && initialValuesApplied_ && descriptor_.behaviours && descriptor_.behaviours->parameterWritten)
        descriptor_.behaviours->parameterWritten(*this, slot->row->name);
    return 0;
}

namespace {

bool isSignedStorage(ParameterStorage storage) {
    return storage == ParameterStorage::S32 || storage == ParameterStorage::S64;
}

// The whole 64-bit value is clamped, as the storage reads it, before it is cut to the storage's
// width: a value beyond the range never wraps back into it.
uint64_t clampToRange(uint64_t value, const ParameterRow& row, ParameterStorage storage) {
    if (row.maximum < row.minimum)
        return value;
    if (isSignedStorage(storage) || row.minimum < 0)
        return static_cast<uint64_t>(std::clamp(static_cast<int64_t>(value), row.minimum, row.maximum));
    return std::clamp(value, static_cast<uint64_t>(row.minimum), static_cast<uint64_t>(row.maximum));
}

} // namespace

uint64_t DescriptorComponent::indexLimit(const ParameterSlot& slot) const {
    if (!slot.row->indexes || !initialValuesApplied_)
        return UINT64_MAX;
    const ParameterSlot* text = findParameter(slot.row->indexes);
    return text ? text->text.size() : UINT64_MAX;
}

void DescriptorComponent::transfer(ParameterSlot& slot, void* value, bool write) {
    if (slot.storage == ParameterStorage::String) {
        std::string& text = *static_cast<std::string*>(value);
        if (&text == &slot.text)
            return;
        if (!write) {
            text = slot.text;
            return;
        }
        slot.text = text;
        // A shorter text takes the counts that index it down with it.
        for (ParameterSlot& count : parameters_)
            if (initialValuesApplied_ && count.row->indexes && slot.row->name == std::string(count.row->indexes) &&
                static_cast<uint64_t>(count.number) > slot.text.size())
                count.number = static_cast<int64_t>(slot.text.size());
        return;
    }
    uint64_t& number = *static_cast<uint64_t*>(value);
    if (!write) {
        number = static_cast<uint64_t>(slot.number);
        return;
    }
    uint64_t written = number;
    if (slot.row->type == vuruvi::DOVI_PARAM_INT) {
        written = clampToRange(written, *slot.row, slot.storage);
        if (!isSignedStorage(slot.storage))
            written = std::min(written, indexLimit(slot));
    }
    switch (slot.storage) {
    case ParameterStorage::U8: slot.number = static_cast<int64_t>(written & 0xFF); break;
    case ParameterStorage::U32: slot.number = static_cast<int64_t>(static_cast<uint32_t>(written)); break;
    case ParameterStorage::S32: slot.number = static_cast<int32_t>(static_cast<uint32_t>(written)); break;
    case ParameterStorage::Bool: slot.number = written != 0; break;
    default: slot.number = static_cast<int64_t>(written); break;
    }
}

int32_t DescriptorComponent::parameterReadFunc(void* component, uint32_t id, void* value) {
    return static_cast<DescriptorComponent*>(component)->access(id, value, false, false, "parameter_read_func");
}

int32_t DescriptorComponent::parameterWriteFunc(void* component, uint32_t id, void* value) {
    return static_cast<DescriptorComponent*>(component)->access(id, value, false, true, "parameter_write_func");
}

int32_t DescriptorComponent::parameterReadStringFunc(void* component, uint32_t id, void* value) {
    return static_cast<DescriptorComponent*>(component)->access(id, value, true, false, "parameter_read_string_func");
}

int32_t DescriptorComponent::parameterWriteStringFunc(void* component, uint32_t id, void* value) {
    return static_cast<DescriptorComponent*>(component)->access(id, value, true, true, "parameter_write_string_func");
}

std::vector<DoviParameterAccessor> DescriptorComponent::describeParameterAccess() {
    std::vector<DoviParameterAccessor> accessors;
    for (const ParameterSlot& slot : parameters_)
        accessors.push_back({slot.id, this, &parameterReadFunc, &parameterReadStringFunc, &parameterWriteFunc,
                             &parameterWriteStringFunc});
    return accessors;
}

} // namespace zt
