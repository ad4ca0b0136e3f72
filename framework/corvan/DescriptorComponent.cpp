#include "framework/corvan/DescriptorComponent.h"

#include "framework/corvan/ComponentTypes.h"
#include "framework/corvan/GeneratedDoviAdaptor.h"

#include "framework/component/Component.h"
#include "framework/component/ComponentFactory.h"
#include "framework/component/DescriptorParameterIds.h"
#include "framework/component/ParameterFilter.h"
#include "framework/component/ParameterLog.h"
#include "framework/component/StringUtils.h"

#include <algorithm>
#include <cstdio>

namespace zt {

std::vector<vuruvi::DoviParameterInfo_t> describeParameters(const ComponentDescriptor& descriptor) {
    std::vector<vuruvi::DoviParameterInfo_t> infos;
    for (const ParameterRow& row : descriptor.parameters)
        infos.emplace_back(row.id ? row.id : platformParameterId(row.name), row.name, row.type, row.description,
                           row.runTime, row.minimum, row.maximum, row.defaultValue, row.defaultText);
    return infos;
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
    parameterInfos = describeParameters(descriptor_);
    for (size_t i = 0; i < descriptor_.parameters.size(); ++i) {
        const ParameterRow& row = descriptor_.parameters[i];
        parameters_.push_back({&row, parameterInfos[i].id, 0, std::string()});
        if (parameters_.back().id == 0) {
            message(fullName + ": parameter '" + row.name + "' has no platform-wide id", kSeverityError);
            hasConfigurationErrors = true;
        }
    }
    for (ParameterSlot& slot : parameters_) {
        const ParameterRow& row = *slot.row;
        const char* defaultText = row.defaultText ? row.defaultText : "";
        if (row.type == vuruvi::DOVI_PARAM_STRING) {
            std::string text;
            getStringParameter(text, params, row.name, defaultText);
            transfer(slot, &text, true);
        } else if (row.type == vuruvi::DOVI_PARAM_BOOL) {
            bool fallback = *defaultText ? parseBool(defaultText) : row.defaultValue != 0;
            uint64_t value = getBoolParameter(params, row.name, fallback) ? 1 : 0;
            transfer(slot, &value, true);
        } else {
            uint64_t value =
                static_cast<uint64_t>(getIntParameter(params, row.name, row.defaultValue, row.minimum, row.maximum));
            transfer(slot, &value, true);
        }
    }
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
        if (slot.id == id && (slot.row->type == vuruvi::DOVI_PARAM_STRING) == wantString)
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
    return slot->row->type == vuruvi::DOVI_PARAM_STRING ? slot->text : std::to_string(slot->number);
}

const std::string& DescriptorComponent::stringParameter(const std::string& name) const {
    static const std::string kNone;
    const ParameterSlot* slot = findParameter(name);
    return slot ? slot->text : kNone;
}

int32_t DescriptorComponent::access(uint32_t id, void* value, bool wantString, bool write, const char* function) {
    if (!value)
        return 3;
    ParameterSlot* slot = findParameter(id, wantString);
    if (!slot) {
        std::printf("error: %s::%s: undefined parameter id '0x%08x'\n", className().c_str(), function, id);
        std::fflush(stdout);
        return 1;
    }
    transfer(*slot, value, write);
    return 0;
}

void DescriptorComponent::transfer(ParameterSlot& slot_, void* value, bool write) {
    ParameterSlot* slot = &slot_;
    if (slot->row->type == vuruvi::DOVI_PARAM_STRING) {
        std::string& text = *static_cast<std::string*>(value);
        if (write)
            slot->text = text;
        else
            text = slot->text;
        return;
    }
    uint64_t& number = *static_cast<uint64_t*>(value);
    if (!write) {
        number = static_cast<uint64_t>(slot->number);
    } else if (slot->row->type == vuruvi::DOVI_PARAM_BOOL) {
        slot->number = number != 0;
    } else {
        // Kept as a 32-bit word: the low half of the written value.
        uint32_t word = static_cast<uint32_t>(number);
        slot->number = slot->row->isSigned ? static_cast<int64_t>(static_cast<int32_t>(word)) : int64_t(word);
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
