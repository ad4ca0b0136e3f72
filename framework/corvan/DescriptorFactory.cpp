#include "framework/corvan/DescriptorFactory.h"

#include "framework/corvan/ComponentTypes.h"
#include "framework/corvan/DescriptorComponent.h"
#include "framework/component/ParameterFilter.h"

#include <map>
#include <memory>
#include <mutex>

namespace zt {

namespace {

// Later rows of a property table override earlier ones.
std::string propertyOf(const CorvanComponent::Property* table, const char* name) {
    std::string value;
    for (const CorvanComponent::Property* entry = table; entry && entry->name; ++entry) {
        if (std::string(entry->name) != name)
            continue;
        const char* text = entry->value ? entry->value : "";
        value = entry->length ? std::string(text, entry->length) : std::string(text);
    }
    return value;
}

// A type's own records; the entry points into the other two, so none of them moves.
struct OwnRecords {
    vuruvi::DoviTargetInfo_t target;
    std::vector<vuruvi::DoviParameterInfo_t> table;
    ComponentFactory::TargetEntry entry;

    explicit OwnRecords(const ComponentDescriptor& d) : table(describeParameters(d)) {
        const auto count = static_cast<uint32_t>(table.size());
        table.push_back(closingParameterRecord());
        uint64_t executesSoftware = 0;
        CorvanComponent::parsePropertyNumber(propertyOf(d.properties, "executes_software"), executesSoftware);
        target = vuruvi::DoviTargetInfo_t(0, d.type, "", propertyOf(d.properties, "version").c_str(),
                                          propertyOf(d.properties, "description").c_str(),
                                          propertyOf(d.properties, "component_type").c_str(), count,
                                          executesSoftware != 0, 0, "", 0, "", false);
        entry.targetInfo = &target;
        entry.parameterCount = count;
        entry.parameterInfos = table.data();
    }
};

} // namespace

vuruvi::DoviParameterInfo_t closingParameterRecord() {
    return vuruvi::DoviParameterInfo_t(0, "", vuruvi::DOVI_PARAM_BOOL, "", 1, 0, -1, 0, "0");
}

const ComponentFactory::TargetEntry& DescriptorComponentFactory::ownEntry(const ComponentDescriptor& descriptor) {
    // Descriptors live as long as the process, so their address names the type.
    static std::mutex lock;
    static std::map<const ComponentDescriptor*, std::unique_ptr<OwnRecords>> records;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<OwnRecords>& slot = records[&descriptor];
    if (!slot)
        slot = std::make_unique<OwnRecords>(descriptor);
    return slot->entry;
}

DescriptorComponentFactory::DescriptorComponentFactory(const ComponentDescriptor& descriptor)
    : descriptor_(descriptor) {}

DescriptorComponentFactory::~DescriptorComponentFactory() {
    for (ComponentFactory* child : childFactories_)
        child->release();
}

ComponentBase* DescriptorComponentFactory::instantiate(const std::string& instanceName, SimulationContext* context,
                                                       const Params& params) {
    return new DescriptorComponent(descriptor_, instanceName.c_str(), context, params);
}

void DescriptorComponentFactory::addFilteredSubcomponent(ComponentFactory& child, const std::string& instanceName,
                                                         bool includeOwn, const ParameterFilter& filter) {
    ensureBuilt();
    addChildTargetInfos(child, instanceName, includeOwn, filter);
}

void DescriptorComponentFactory::addSubcomponent(ComponentFactory& child, const char* instanceName,
                                                 bool includeOwn) {
    ensureBuilt();
    addSubcomponentTargetInfos(child, instanceName ? instanceName : "", includeOwn);
}

void DescriptorComponentFactory::buildTargetInfos() {
    addTargetInfo(ownEntry(descriptor_), "");
    for (const ChildRow& row : descriptor_.children) {
        ComponentFactory* child = newChildFactory(row);
        if (!child)
            continue;
        childFactories_.push_back(child);
        if (row.filter)
            addChildTargetInfos(*child, row.name, true, *row.filter);
        else
            addSubcomponentTargetInfos(*child, row.name, true);
    }
}

} // namespace zt
