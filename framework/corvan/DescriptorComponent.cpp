#include "framework/corvan/DescriptorComponent.h"

#include "framework/corvan/DescriptorFactory.h"
#include "framework/corvan/ComponentTypes.h"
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

DescriptorComponent::DescriptorComponent(const ComponentDescriptor& descriptor, const char* instanceName,
                                         SimulationContext* context, const Params& params_)
    : CorvanComponent(instanceName, context, params_, descriptor.properties), descriptor_(descriptor) {
    readParameters();
    createPorts();
    createChildren();
    connect();
    bindControl();
    runHook(&ComponentBehaviours::construct);
    MtDomainsConfig domains;
    readMtDomainsConfig(domains);
}

// The walk ports go before the children they reach.
DescriptorComponent::~DescriptorComponent() { children_.clear(); }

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

void DescriptorComponent::createPorts() {
    for (const PortRow& row : descriptor_.ports) {
        if (row.count == 0) {
            ownPorts_.push_back(row.make());
            publishPort(row.name, *ownPorts_.back());
            continue;
        }
        for (uint32_t index = 0; index < row.count; ++index) {
            ownPorts_.push_back(row.make());
            publishPortArrayElement(row.name, index, *ownPorts_.back());
        }
    }
}

void DescriptorComponent::createChildren() {
    for (const ChildRow& row : descriptor_.children) {
        Params share = params.childParams(row.name);
        for (const ChildSetting& setting : row.settings) {
            if (setting.value)
                share[setting.parameter] = setting.value;
            else if (setting.fromOwn)
                share[setting.parameter] = parameterText(setting.fromOwn);
            else if (row.filter && !share.contains(setting.parameter))
                row.filter->applyFixedValue(share[setting.parameter], setting.parameter);
        }
        ComponentFactory* factory = newChildFactory(row);
        const std::string childName = makeChildInstanceName(row.name);
        if (factory)
            ParamsLogger::logParameters(dottedInstanceName(childName), share);
        ComponentBase* created = factory ? factory->instantiate(childName, simulationContext, share) : nullptr;
        if (factory)
            factory->release();
        if (!created) {
            message(fullName + ": could not create subcomponent '" + row.name + "'", kSeverityError);
            hasConfigurationErrors = true;
            missingChildren_.push_back(row.name);
            continue;
        }
        addSubcomponent(std::unique_ptr<ComponentBase>(created));
        children_.push_back({row.name, created, std::make_unique<ZTControlProtocol>()});
        children_.back().control->connect(created->findPort("$control"));
    }
}

// A child port that is not published prints the child's port listing and gives the null port,
// which pairs nothing: the list goes on without that binding.
Port* DescriptorComponent::resolvePort(const std::string& path) {
    size_t dot = path.find('.');
    if (dot == std::string::npos)
        return lookupPort(path);
    ComponentBase* owner = child(path.substr(0, dot));
    return owner ? &owner->findPort(path.substr(dot + 1)) : nullptr;
}

bool DescriptorComponent::namesMissingChild(const std::string& path) const {
    size_t dot = path.find('.');
    if (dot == std::string::npos)
        return false;
    const std::string name = path.substr(0, dot);
    return std::find(missingChildren_.begin(), missingChildren_.end(), name) != missingChildren_.end();
}

void DescriptorComponent::connect() {
    for (const ConnectionRow& row : descriptor_.connections) {
        // A child that could not be made was reported already; its rows are left out, never reached.
        if (namesMissingChild(row.from) || namesMissingChild(row.to)) {
            message(fullName + ": connection '" + row.from + "' to '" + row.to +
                        "' skipped: its subcomponent was not created",
                    kSeverityWarning);
            continue;
        }
        Port* to = resolvePort(row.to);
        Port* from = resolvePort(row.from);
        if (!from || !to) {
            message(fullName + ": cannot connect '" + row.from + "' to '" + row.to + "': no such port",
                    kSeverityError);
            hasConfigurationErrors = true;
            continue;
        }
        from->connect(*to);
    }
}

void DescriptorComponent::bindControl() {
    ZTControlProtocol& c = controlPort;
    // Answered here alone; the children are reached by the walk, each once.
    for (DirectedConnectorBase* behaviour :
         std::initializer_list<DirectedConnectorBase*>{&c.configure, &c.init, &c.interconnect, &c.reset,
                                                       &c.loadApplicationFile, &c.serializeState, &c.disconnect,
                                                       &c.terminate, &c.populateDoviMap, &c.step, &c.getProperty})
        behaviour->setLocal(true);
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
    c.bypass.bind<&DescriptorComponent::onBypass>(this);

    doviProtocol.GetProperty.bind<&DescriptorComponent::doviGetProperty>(this);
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

template <class Connector, class... Args>
void DescriptorComponent::forEachChild(Connector ZTControlProtocol::*behaviour, const Args&... args) {
    for (ChildSlot& slot : children_) {
        Connector& connector = (*slot.control).*behaviour;
        if (connector.isBound())
            connector(args...);
    }
}

// Children first, so their adaptors exist when this component builds its own map from them;
// the component's own statements then find its adaptor set up but not yet complete.
void DescriptorComponent::onConfigure(const Params& config) {
    for (ChildSlot& slot : children_) {
        if (slot.control->configure.isBound())
            slot.control->configure(config.childParams(slot.name));
    }
    if (descriptor_.hasDovi && !dovi) {
        ComponentWithPorts* engine = simulationContext ? simulationContext->getSimulationEngine() : nullptr;
        if (const GeneratedAdaptorRow* row = findGeneratedAdaptorRow(descriptor_.type)) {
            dovi = new GeneratedDoviAdaptor(*row, this, engine);
        } else {
            dovi = new DoviBase(fullName, engine);
            dovi->setTargetName(descriptor_.type);
            auto version = properties.find("version");
            dovi->setTargetVersion(version == properties.end() ? "" : version->second.c_str());
        }
        setupDebugInterfaces(describeParameterAccess());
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
    runHook(&ComponentBehaviours::init);
    forEachChild(&ZTControlProtocol::init);
}

void DescriptorComponent::onInterconnect() {
    runHook(&ComponentBehaviours::interconnect);
    forEachChild(&ZTControlProtocol::interconnect);
}

void DescriptorComponent::onReset(int32_t level) {
    flushMessagesAndPrint(false);
    if (hasConfigurationErrors)
        message("Shutting down due to prior errors.", kSeverityFatal);
    runHook(&ComponentBehaviours::reset, level);
    forEachChild(&ZTControlProtocol::reset, level);
}

void DescriptorComponent::onLoadApplicationFile(const std::string& file) {
    forEachChild(&ZTControlProtocol::loadApplicationFile, file);
}

void DescriptorComponent::onSerializeState(const char*, cp::SerializationInterface* serializer) {
    serialize(serializer);
}

void DescriptorComponent::onDisconnect() { forEachChild(&ZTControlProtocol::disconnect); }

void DescriptorComponent::onStep() { forEachChild(&ZTControlProtocol::step); }

void DescriptorComponent::onTerminate() {
    runHook(&ComponentBehaviours::terminate);
    forEachChild(&ZTControlProtocol::terminate);
    // The cached map points at adaptors that are about to go.
    doviMapCache.clear();
    doviMapBuilt_ = false;
    delete dovi;
    dovi = nullptr;
}

std::string DescriptorComponent::onGetProperty(const std::string& name) {
    auto found = properties.find(name);
    return found == properties.end() ? std::string() : found->second;
}

std::string DescriptorComponent::onBypass(const std::string&) { return std::string(); }

// The own map is built once, each child's entries under "name."; a later key wins there. What
// the destination already holds is kept.
void DescriptorComponent::populateDoviMap(DoviInterfaceMap& map, const std::string& prefix) {
    if (!doviMapBuilt_) {
        if (dovi)
            doviMapCache[getName()] = dovi;
        for (ChildSlot& slot : children_) {
            if (!slot.control->populateDoviMap.isBound())
                continue;
            DoviInterfaceMap childMap;
            slot.control->populateDoviMap(childMap, "");
            addPrefixedDoviMapEntries(childMap, doviMapCache, getName() + ".");
        }
        doviMapBuilt_ = true;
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
