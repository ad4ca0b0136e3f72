#include "framework/component/ComponentFactory.h"

#include <cstdio>

#include "framework/component/ParameterFilter.h"
#include "framework/component/SchedulerInterface.h"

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
  std::string path;
  // The count is read again after every entry: a subcomponent may grow while it is walked.
  for (uint32_t i = 0; i < sub.getNumberOfTargetInfos(); ++i) {
    const TargetEntry* entry = sub.getTargetInfo(i);
    if (entry && pathInParent(*entry, instanceName, includeOwnTarget, path))
      addTargetInfo(*entry, path);
  }
}

void BasicComponentFactory::addChildTargetInfos(ComponentFactory& sub,
                                                const std::string& instanceName,
                                                bool includeOwnTarget,
                                                const ParameterFilter& filter) {
  if (filter.empty()) return addSubcomponentTargetInfos(sub, instanceName, includeOwnTarget);
  std::string path;
  for (uint32_t i = 0; i < sub.getNumberOfTargetInfos(); ++i) {
    const TargetEntry* entry = sub.getTargetInfo(i);
    if (!entry || !pathInParent(*entry, instanceName, includeOwnTarget, path)) continue;
    auto infos = std::make_unique<std::vector<vuruvi::DoviParameterInfo_t>>();
    filter.filterParameterInfos(entry->parameterInfos, entry->parameterCount, entry->instancePath,
                                *infos);
    TargetEntry filtered = *entry;
    filtered.parameterCount = static_cast<uint32_t>(infos->size());
    filtered.parameterInfos = infos->data();
    filteredInfos_.push_back(std::move(infos));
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
