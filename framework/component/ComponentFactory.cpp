#include "framework/component/ComponentFactory.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>

#include "framework/component/OSTimeConversion.h"
#include "framework/component/ParameterFilter.h"
#include "framework/component/SchedulerInterface.h"
#include "vuruvi/Dovi.h"

namespace zt {

SimulationContext::~SimulationContext() = default;
ComponentRegistry::ComponentListVisitor::~ComponentListVisitor() = default;
DependentParameterGenerator::~DependentParameterGenerator() = default;
ComponentFactory::~ComponentFactory() = default;

// --- BasicComponentFactory ---

void BasicComponentFactory::ensureBuilt() {
  if (built_) return;
  built_ = true;  // first, so that the builder's own additions do not build again
  buildTargetInfos();
}

uint32_t BasicComponentFactory::getNumberOfTargetInfos() {
  ensureBuilt();
  return static_cast<uint32_t>(entries_.size());
}

const ComponentFactory::TargetEntry* BasicComponentFactory::lookupTargetInfo(
    const std::string& instancePath) {
  ensureBuilt();
  for (const auto& entry : entries_)
    if (entry.instancePath == instancePath) return &entry;
  return nullptr;
}

const ComponentFactory::TargetEntry* BasicComponentFactory::getTargetInfo(uint32_t index) {
  return index < getNumberOfTargetInfos() ? &entries_[index] : nullptr;
}

void BasicComponentFactory::addTargetInfo(const TargetEntry& entry, const std::string& instancePath) {
  ensureBuilt();
  entries_.push_back(entry);
  entries_.back().instancePath = instancePath;
}

namespace {

// Where a subcomponent's entry goes in its parent's list; false when it is left out.
bool pathInParent(const ComponentFactory::TargetEntry& entry, const std::string& instanceName,
                  bool includeOwnTarget, std::string& path) {
  if (entry.instancePath.empty()) {
    path = instanceName;
    return includeOwnTarget;
  }
  path = instanceName + "." + entry.instancePath;
  return true;
}

}  // namespace

void BasicComponentFactory::addSubcomponentTargetInfos(ComponentFactory& sub,
                                                       const std::string& instanceName,
                                                       bool includeOwnTarget) {
  ensureBuilt();
  std::string path;
  // The count is read again after every entry: a subcomponent may grow while it is walked.
  for (uint32_t i = 0; i < sub.getNumberOfTargetInfos(); ++i) {
    const TargetEntry* entry = sub.getTargetInfo(i);
    if (entry && pathInParent(*entry, instanceName, includeOwnTarget, path))
      addTargetInfo(*entry, path);
  }
}

namespace {

// Filtered copies of child records, made once per process for each (child records, filter,
// path) and kept until exit: entries of any factory may point to them, including entries a
// caller still holds after the factory that made them was released.
class FilteredCopyStore {
 public:
  struct Copy {
    std::unique_ptr<vuruvi::DoviTargetInfo_t> target;
    std::unique_ptr<vuruvi::DoviParameterInfo_t[]> parameters;  // null when none is left
    uint32_t count = 0;
  };

  static FilteredCopyStore& instance() {
    static FilteredCopyStore store;
    return store;
  }

  const Copy& copyOf(const ComponentFactory::TargetEntry& entry, const ParameterFilter& filter) {
    Key key{entry.targetInfo, entry.parameterInfos, entry.parameterCount, entry.instancePath,
            fingerprint(filter)};
    std::lock_guard<std::mutex> guard(lock_);
    auto found = copies_.find(key);
    if (found != copies_.end()) return found->second;
    std::vector<vuruvi::DoviParameterInfo_t> kept;
    filter.filterParameterInfos(entry.parameterInfos, entry.parameterCount, entry.instancePath, kept);
    Copy copy;
    copy.target = entry.targetInfo ? std::make_unique<vuruvi::DoviTargetInfo_t>(*entry.targetInfo)
                                   : std::make_unique<vuruvi::DoviTargetInfo_t>();
    copy.count = static_cast<uint32_t>(kept.size());
    copy.target->numberOfParameters = copy.count;
    if (!kept.empty()) {
      copy.parameters = std::make_unique<vuruvi::DoviParameterInfo_t[]>(kept.size());
      std::copy(kept.begin(), kept.end(), copy.parameters.get());
      ++parameterArrays_;
    }
    return copies_.emplace(std::move(key), std::move(copy)).first->second;
  }

  FilteredCopyCounts counts() {
    std::lock_guard<std::mutex> guard(lock_);
    return {copies_.size(), parameterArrays_};
  }

 private:
  struct Key {
    const void* target;
    const void* parameters;
    uint32_t count;
    std::string path;
    std::string filter;
    bool operator<(const Key& other) const {
      return std::tie(target, parameters, count, path, filter) <
             std::tie(other.target, other.parameters, other.count, other.path, other.filter);
    }
  };

  // Filters are compared by content: a temporary filter may reuse the address of another.
  static std::string fingerprint(const ParameterFilter& filter) {
    std::string text;
    for (const auto& [name, info] : filter.entries()) {
      text += name;
      text += '\0';
      for (int64_t number : {int64_t(info.id), int64_t(info.dataType), int64_t(info.isRunTime),
                             info.minValue, info.maxValue, info.defaultValue})
        text.append(reinterpret_cast<const char*>(&number), sizeof number);
      for (const char* field : {info.name, info.description, info.defaultString}) {
        text += field;
        text += '\0';
      }
    }
    return text;
  }

  std::mutex lock_;
  std::map<Key, Copy> copies_;  // map nodes never move
  size_t parameterArrays_ = 0;
};

}  // namespace

FilteredCopyCounts filteredCopyCounts() { return FilteredCopyStore::instance().counts(); }

void BasicComponentFactory::addChildTargetInfos(ComponentFactory& sub,
                                                const std::string& instanceName,
                                                bool includeOwnTarget,
                                                const ParameterFilter& filter) {
  if (filter.empty()) return addSubcomponentTargetInfos(sub, instanceName, includeOwnTarget);
  ensureBuilt();
  std::string path;
  for (uint32_t i = 0; i < sub.getNumberOfTargetInfos(); ++i) {
    const TargetEntry* entry = sub.getTargetInfo(i);
    if (!entry) continue;
    const FilteredCopyStore::Copy& copy = FilteredCopyStore::instance().copyOf(*entry, filter);
    if (!pathInParent(*entry, instanceName, includeOwnTarget, path)) continue;
    TargetEntry filtered = *entry;
    filtered.targetInfo = copy.target.get();
    filtered.parameterCount = copy.count;
    filtered.parameterInfos = copy.parameters.get();
    addTargetInfo(filtered, path);
  }
}

void QZComponentFactory::release() {
  if (--references_ == 0) delete this;
}

// --- lookups through the simulation context ---

vuruvi::CAInterface* obtainComponentInterface(vuruvi::CAInterface* registry,
                                              const char* componentName, const char* ifName,
                                              vuruvi::if_rev_t minRevision,
                                              vuruvi::if_rev_t* actualRevision,
                                              std::string* errorText) {
  auto fail = [errorText](const char* reason) -> vuruvi::CAInterface* {
    if (errorText) *errorText = reason;
    return nullptr;
  };
  if (!registry) return fail("componentRegistryInterface pointer may not be NULL");
  if (!componentName) return fail("componentName pointer may not be NULL");
  if (!ifName) return fail("ifName pointer may not be NULL");
  auto* components = static_cast<ComponentRegistry*>(
      registry->ObtainInterface(ComponentRegistry::IFNAME(), ComponentRegistry::IFREVISION(), nullptr));
  if (!components) return fail("ComponentRegistry interface not found");
  vuruvi::CAInterface* component = components->getComponent(componentName);
  if (!component) return fail("component not found in component registry");
  vuruvi::CAInterface* found = component->ObtainInterface(ifName, minRevision, actualRevision);
  if (!found) return fail("interface not found");
  return found;
}

v1_scheduler::SchedulerInterfaceForComponents* getSchedulerInterface(
    SimulationContext* context, const char* callerName, const std::string& instanceName) {
  using Scheduler = v1_scheduler::SchedulerInterfaceForComponents;
  auto fail = [&](const char* what) -> Scheduler* {
    std::printf("Fatal internal error: %s(instance=%s): %s\n", callerName ? callerName : "",
                instanceName.c_str(), what);
    return nullptr;
  };
  if (!context) return fail("simulation context may not be NULL!");
  vuruvi::CAInterface* global = context->getGlobalInterfaceRegistry();
  if (!global) return fail("global interface registry not available!");
  auto* components = static_cast<ComponentRegistry*>(
      global->ObtainInterface(ComponentRegistry::IFNAME(), ComponentRegistry::IFREVISION(), nullptr));
  if (!components) return fail("global component registry not available!");
  vuruvi::CAInterface* component = components->getComponent("scheduler");
  if (!component) return fail("global 'scheduler' component not available!");
  auto* scheduler = static_cast<Scheduler*>(
      component->ObtainInterface(Scheduler::IFNAME(), Scheduler::IFREVISION(), nullptr));
  if (!scheduler) return fail("SchedulerInterfaceForComponents not available!");
  return scheduler;
}

ComponentWithSchedulerAccess::ComponentWithSchedulerAccess(const std::string& instanceName,
                                                           SimulationContext* context)
    : Component(instanceName, context),
      scheduler(getSchedulerInterface(context, "ComponentWithSchedulerAccess::ComponentWithSchedulerAccess",
                                      getInstanceName())) {}

ComponentWithSchedulerAccess::~ComponentWithSchedulerAccess() = default;

}  // namespace zt

namespace zt {

uint64_t secondsToTicks(double seconds, SimulationContext* context) {
  // The scheduler is the same for every simulation of the process, so one lookup serves all.
  static v1_scheduler::SchedulerInterfaceForComponents* scheduler = nullptr;
  if (!scheduler && context && context->getGlobalInterface()) {
    using Scheduler = v1_scheduler::SchedulerInterfaceForComponents;
    scheduler = static_cast<Scheduler*>(obtainComponentInterface(
        context->getGlobalInterface(), "scheduler", Scheduler::IFNAME(), Scheduler::IFREVISION(), nullptr,
        nullptr));
  }
  return scheduler ? ::secondsToTicks(seconds, scheduler) : 0;
}

}  // namespace zt
