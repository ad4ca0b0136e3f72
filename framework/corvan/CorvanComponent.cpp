#include "framework/corvan/CorvanComponent.h"

#include "framework/corvan/DebugDescriptions.h"

#include "framework/component/ComponentFactory.h"
#include "framework/component/Component.h"
#include "framework/component/ParseResult.h"
#include "framework/component/SchedulerInterface.h"
#include "ostrel/CAOstrelInterface.h"
#include "ostrel/OstrelInstance.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {

std::string formatText(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

const std::string kIndent = "    ";

std::string caretLine(uint64_t column) { return kIndent + std::string(column, ' ') + "^--- HERE\n"; }

} // namespace

bool CorvanComponent::parsePropertyNumber(const std::string& text, uint64_t& value) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    if (end == text.c_str() || errno == ERANGE)
        return false;
    value = parsed;
    return true;
}

const char* messageLevelPrefix(int32_t level) {
    switch (level) {
    case zt::kSeverityFatal: return "FATAL ERROR: ";
    case zt::kSeverityError: return "ERROR: ";
    case zt::kSeverityWarning: return "WARNING: ";
    case zt::kSeverityInfo: return "INFO: ";
    case zt::kSeverityDebug: return "DEBUG: ";
    default: return "";
    }
}

CorvanComponent::CorvanComponent(const char* instanceName, zt::SimulationContext* context, const zt::Params& params_,
                                 const Property* propertyTable)
    : zt::ComponentWithPorts(zt::nodeNameOf(instanceName ? instanceName : "")),
      simulationContext(context),
      params(params_),
      childNamePrefix(getName() + "."),
      fullName(zt::dottedInstanceName(instanceName ? instanceName : "")) {
    // The component answers populateDoviMap itself and hands its children their prefix.
    controlPort.populateDoviMap.setLocal(true);
    controlPort.connect(childControlPort);
    publishPort("$control", controlPort);
    for (const Property* entry = propertyTable; entry && entry->name; ++entry) {
        const char* value = entry->value ? entry->value : "";
        properties[entry->name] = entry->length ? std::string(value, entry->length) : std::string(value);
    }
}

// Ports go before the children the base deletes, so no child is reached through them then.
// An adaptor that terminate did not delete would otherwise outlive its component.
CorvanComponent::~CorvanComponent() {
    delete dovi;
    dovi = nullptr;
}

// The child-side port makes the link, so control calls flow down it and messages up.
void CorvanComponent::onSubcomponentAdded(zt::ComponentBase& child) {
    childControlPort.connect(child.findPort("$control"));
}

void CorvanComponent::onSubcomponentRemoved(zt::ComponentBase& child) {
    childControlPort.disconnectFrom(child.findPort("$control"));
}

void CorvanComponent::populateChildDoviMaps(zt::DoviInterfaceMap& map, const std::string& prefix) {
    if (childControlPort.populateDoviMap.isUnbound())
        return;
    childControlPort.populateDoviMap(map, getName().empty() ? prefix : getName() + ".");
}

void CorvanComponent::deliver(const std::string& text, int32_t level) { controlPort.message(text, level); }

// A receiver may report again while the queue is delivered, so the queue is taken first.
void CorvanComponent::deliverQueue() {
    std::vector<QueuedMessage> queued;
    queued.swap(messageQueue);
    for (const QueuedMessage& entry : queued) {
        if (controlPort.message.isBound())
            deliver(entry.text, entry.level);
        else
            std::cout << messageLevelPrefix(entry.level) << entry.text << std::endl;
    }
}

void CorvanComponent::message(const std::string& text, int32_t level) {
    if (!holdMessages && controlPort.message.isBound()) {
        deliverQueue();
        if (controlPort.message.isBound()) {
            deliver(text, level);
            return;
        }
    }
    if (level == zt::kSeverityFatal) {
        flushMessagesAndPrint(true);
        std::cout << "FATAL ERROR: " << text << std::endl;
        std::abort();
    }
    messageQueue.push_back({text, level});
}

void CorvanComponent::messagef(int32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    message(text, level);
}

void CorvanComponent::flushMessages() {
    holdMessages = false;
    deliverQueue();
}

void CorvanComponent::flushMessagesAndPrint(bool print) {
    if ((!print && holdMessages) || messageQueue.empty())
        return;
    std::vector<QueuedMessage> queued;
    queued.swap(messageQueue);
    for (const QueuedMessage& entry : queued) {
        if (controlPort.message.isBound())
            deliver(entry.text, entry.level);
        if (print && entry.level != zt::kSeverityFatal)
            std::cout << messageLevelPrefix(entry.level) << entry.text << std::endl;
    }
}

void CorvanComponent::readMtDomainsConfig(MtDomainsConfig& config) {
    config.failed = false;
    std::string errors = getHierarchicalName() + ": ";
    bool failed = false;

    auto tool = properties.find("mtdomains_tool_config");
    if (tool != properties.end()) {
        config.rawText = tool->second;
        std::vector<zt::Params::UnresolvedReference> unresolved;
        config.substitutedText = zt::Params::substitute(params, config.rawText, 0, std::string::npos, unresolved);
        if (!unresolved.empty()) {
            errors += "Couldn't substitute parameters into mtdomains_tool_config:-\n" + kIndent + config.rawText + "\n";
            for (const zt::Params::UnresolvedReference& reference : unresolved)
                errors += caretLine(reference.position);
            failed = true;
        }
        zt::ParseResult result;
        std::vector<zt::Call> calls;
        std::ostringstream parseErrors;
        parseCallList(result, config.substitutedText, calls, &parseErrors);
        if (!result.ok) {
            errors += "Couldn't parse the mtdomains_tools_config property:-\n" + kIndent + config.rawText + "\n";
            if (config.substitutedText != config.rawText)
                errors += "which after substituting parameters is:-\n" + kIndent + config.substitutedText + "\n";
            errors += parseErrors.str();
            failed = true;
        }
        for (const zt::Call& call : calls) {
            MtDomainsConfig::Domain domain{call.name.text, call.name.first, {}};
            for (const zt::PositionedText& argument : call.args)
                domain.arguments.push_back({argument.text, argument.first});
            config.domains.push_back(std::move(domain));
        }
    }

    auto domains = properties.find("mtdomains");
    if (domains != properties.end()) {
        const std::string& value = domains->second;
        zt::ParseResult result;
        std::vector<zt::Call> calls;
        std::ostringstream parseErrors;
        parseCallList(result, value, calls, &parseErrors);
        if (!result.ok) {
            errors += "Having difficulty parsing the mtdomains property:-\n" + kIndent + value + "\n" +
                      parseErrors.str() + "\n";
            failed = true;
        } else {
            bool headerWritten = false;
            for (const zt::Call& call : calls) {
                std::vector<zt::Params::UnresolvedReference> unresolved;
                zt::Params::substitute(params, call.name.text, 0, std::string::npos, unresolved);
                if (unresolved.empty())
                    continue;
                if (!headerWritten)
                    errors += "Substituting parameters into domain names in the mtdomain property failed:-\n" +
                              kIndent + value + "\n";
                headerWritten = true;
                for (const zt::Params::UnresolvedReference& reference : unresolved)
                    errors += caretLine(call.name.first + reference.position);
                failed = true;
            }
        }
    }

    config.failed = failed;
    if (failed) {
        message(errors, zt::kSeverityError);
        hasConfigurationErrors = true;
    }
}

void CorvanComponent::setupDebugInterfaces(const std::vector<zt::DoviParameterAccessor>& accessors) {
    setupDebugInterfaces({}, {}, accessors);
}

void CorvanComponent::setupDebugInterfaces(const std::vector<zt::DoviRegisterTableEntry>& registers,
                                           const std::vector<zt::DoviRegisterDelegates>& delegates,
                                           const std::vector<zt::DoviParameterAccessor>& accessors) {
    const zt::DebugRegisterTables tables = zt::debugRegisterTables(extendedTargetFeatures, registers, delegates);
    // Called once per adaptor, when the component makes it.
    if (dovi) {
        auto delegate = tables.delegates.begin();
        for (const zt::DoviRegisterTableEntry& entry : tables.registers) {
            const bool take = entry.hasDelegates && delegate != tables.delegates.end();
            dovi->AddRegister(entry.description, take ? *delegate++ : zt::DoviRegisterDelegates{});
        }
    }
    if (dovi)
        dovi->installParameterTable(accessors.data(), static_cast<uint32_t>(accessors.size()),
                                    parameterInfos.empty() ? nullptr : parameterInfos.data(),
                                    static_cast<uint32_t>(parameterInfos.size()));

    vuruvi::CAInterface* registry = simulationContext ? simulationContext->getGlobalInterface() : nullptr;
    ostrelInstance.reset();
    ostrelInstance = std::make_unique<ostrel::r0main::OstrelInstance>(
        simulationContext ? zt::obtainOstrelConnectionInterface(registry) : nullptr,
        "component." + getHierarchicalName(), 2);

    if (!scheduler && simulationContext)
        scheduler = static_cast<zt::v1_scheduler::SchedulerInterfaceForComponents*>(zt::obtainComponentInterface(
            registry, "scheduler", "zt.SchedulerInterfaceForComponents", 1, nullptr, nullptr));

    static const struct {
        const char* property;
        const char* instanceProperty;
    } kTextProperties[] = {
        {"component_name", "componentName"}, {"component_type", "componentType"},
        {"version", "version"},              {"description", "description"},
        {"documentation_file", "documentationFile"}, {"loadfile_extension", "loadfileExtension"},
    };
    for (const auto& row : kTextProperties) {
        auto found = properties.find(row.property);
        if (found != properties.end())
            ostrelInstance->setProperty(row.instanceProperty, found->second);
    }
    auto executes = properties.find("executes_software");
    if (executes != properties.end()) {
        uint64_t value = 0;
        // A malformed flag must not take the simulation down: it is reported and read as 0.
        if (!parsePropertyNumber(executes->second, value)) {
            messagef(zt::kSeverityWarning, "%s: property executes_software '%s' is not a 64-bit number; 0 is used",
                     getHierarchicalName().c_str(), executes->second.c_str());
            value = 0;
        }
        ostrelInstance->setProperty("executesSoftware", value);
    }
}

void CorvanComponent::getStringParameter(std::string& out, const zt::Params& set, const std::string& name,
                                         const std::string& defaultValue) {
    zt::getStringParameter(out, set, name, defaultValue.c_str());
}

int64_t CorvanComponent::getIntParameter(const zt::Params& set, const std::string& name, int64_t defaultValue,
                                         int64_t minimum, int64_t maximum) {
    return zt::getIntParameter(set, name, defaultValue, minimum, maximum);
}

bool CorvanComponent::getBoolParameter(const zt::Params& set, const std::string& name, bool defaultValue) {
    bool value = defaultValue;
    zt::getBoolParameter(set, name, value);
    return value;
}

void CorvanComponent::serialize(cp::SerializationInterface*) {
    messagef(zt::kSeverityError, "%s : component needs serialization, but it hasn't been implemented yet!\n",
             getName().c_str());
}
