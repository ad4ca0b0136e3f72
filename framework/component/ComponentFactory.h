#pragma once
// Component factories, and how components reach the scheduler and other named components of
// the simulation through their simulation context.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/component/Component.h"
#include "framework/component/Params.h"
#include "vuruvi/CAInterface.h"
#include "vuruvi/DoviParameterInfo.h"

class ParameterFilter;

namespace vuruvi {
struct DoviTargetInfo_t;
}

namespace zt {

class ComponentWithPorts;

namespace v1_scheduler {
class SchedulerInterfaceForComponents;
}

// Handed to every component constructor and passed on unchanged to children; the engine
// implements it.
class SimulationContext {
 public:
  virtual ~SimulationContext();
  // The context pointer that debug adaptor constructors take.
  virtual ComponentWithPorts* getSimulationEngine() { return nullptr; }
  // The global interface registry; "zt.ComponentRegistry" is found there.
  virtual vuruvi::CAInterface* getGlobalInterfaceRegistry() { return getGlobalInterface(); }
  // Older name of getGlobalInterfaceRegistry; a context may override either.
  virtual vuruvi::CAInterface* getGlobalInterface() { return nullptr; }
};

// The named components of a simulation ("scheduler", "doviSimulation", ...).
class ComponentRegistry : public vuruvi::CAInterface {
 public:
  class ComponentListVisitor {
   public:
    virtual ~ComponentListVisitor();
    virtual void visit(const char* name, vuruvi::CAInterface* component) = 0;
  };

  static const char* IFNAME() { return "zt.ComponentRegistry"; }
  static vuruvi::if_rev_t IFREVISION() { return 0; }

  // Null for an unknown or null name.
  virtual vuruvi::CAInterface* getComponent(const char* name) { return lookupComponent(name); }
  virtual void registerComponent(const char* name, vuruvi::CAInterface* component) = 0;
  virtual void unregisterComponent(const char* name) = 0;
  // Enabled entries in ascending name order.
  virtual void enumerateComponents(ComponentListVisitor* visitor) = 0;
  // Hidden entries are still found by name but no longer enumerated.
  virtual void hideComponent(const char*) {}
  // Adds the delta to the entry's counter and returns the new count; 0 for unknown names.
  virtual int32_t adjustComponentCount(const char*, int32_t) { return 0; }
  // Older name of getComponent; a registry may override either.
  virtual vuruvi::CAInterface* lookupComponent(const char*) { return nullptr; }
};

// Describes the parameters a target derives from the values of others (wildcard parameters):
// names relative to the target, or error text.
class DependentParameterGenerator {
 public:
  virtual ~DependentParameterGenerator();
  virtual void generate(std::vector<vuruvi::DoviParameterInfo_t>& infos, std::ostream& errors,
                        const Params& ownValues, const Params& dependentValues) = 0;
};

// Publishes the debuggable targets of a component type (its own and those of every
// subcomponent, with their parameter definitions) and creates instances of it.
class ComponentFactory {
 public:
  struct TargetEntry {
    const vuruvi::DoviTargetInfo_t* targetInfo = nullptr;  // not owned
    uint32_t parameterCount = 0;
    const vuruvi::DoviParameterInfo_t* parameterInfos = nullptr;  // not owned
    // Below the component the factory creates: empty for that component itself, else the
    // dotted instance names on the way to the target.
    std::string instancePath;
    uint64_t extra = 0;  // carried with the entry, not interpreted here
    // Required when a parameter name holds a "$<...>" placeholder; not owned.
    DependentParameterGenerator* generator = nullptr;
  };

  virtual ~ComponentFactory();
  // Ends the caller's use of the factory.
  virtual void release() = 0;
  virtual uint32_t getNumberOfTargetInfos() = 0;
  // The entry whose path equals the text exactly, or null.
  virtual const TargetEntry* lookupTargetInfo(const std::string& instancePath) = 0;
  // Null when the index is not below the count.
  virtual const TargetEntry* getTargetInfo(uint32_t index) = 0;
  // The caller owns the new component until it hands it to a parent.
  virtual ComponentBase* instantiate(const std::string& instanceName, SimulationContext* context,
                                     const Params& params) = 0;
};

// Entries kept in insertion order. The list is built on first use, so a factory made only to
// create a component never builds it; a builder publishes the component's own entry first,
// then each subcomponent's entries, depth first.
class BasicComponentFactory : public ComponentFactory {
 public:
  uint32_t getNumberOfTargetInfos() override;
  const TargetEntry* lookupTargetInfo(const std::string& instancePath) override;
  const TargetEntry* getTargetInfo(uint32_t index) override;

  // Appends a copy of the entry under the given path.
  void addTargetInfo(const TargetEntry& entry, const std::string& instancePath);
  // Appends the subcomponent's entries under "instanceName" and "instanceName.path"; its own
  // entry (empty path) only when includeOwnTarget is set.
  void addSubcomponentTargetInfos(ComponentFactory& sub, const std::string& instanceName,
                                  bool includeOwnTarget);
  // The same, each entry pointing to a copy of its description and parameter list rewritten
  // by the filter; a filter without entries adds the child's entries unchanged. The copies are
  // made once per process for each (child records, filter, path) and live until exit, so
  // entries stay valid after any factory that published them is released.
  void addChildTargetInfos(ComponentFactory& sub, const std::string& instanceName,
                           bool includeOwnTarget, const ParameterFilter& filter);

 protected:
  // Fills the list through addTargetInfo and addSubcomponentTargetInfos; runs at most once.
  virtual void buildTargetInfos() {}
  void ensureBuilt();

 private:
  std::vector<TargetEntry> entries_;
  bool built_ = false;
};

// How many filtered copies the process holds: descriptions and parameter arrays. For tests
// and diagnostics.
struct FilteredCopyCounts {
  size_t descriptions = 0;
  size_t parameterArrays = 0;
};
FilteredCopyCounts filteredCopyCounts();

// For hand-written components: a reference count that starts at 1; release drops one
// reference and deletes the factory with the last.
class QZComponentFactory : public BasicComponentFactory {
 public:
  void release() override;

 private:
  uint32_t references_ = 1;
};

// Returns componentName's interface ifName from the component registry found in
// registry, or null with the reason in *errorText (when given).
vuruvi::CAInterface* obtainComponentInterface(vuruvi::CAInterface* registry,
                                              const char* componentName, const char* ifName,
                                              vuruvi::if_rev_t minRevision,
                                              vuruvi::if_rev_t* actualRevision,
                                              std::string* errorText);

// The scheduler of the context's simulation, or null after printing which step failed.
v1_scheduler::SchedulerInterfaceForComponents* getSchedulerInterface(
    SimulationContext* context, const char* callerName, const std::string& instanceName);

// Scheduler ticks of a time in seconds, rounded to nearest; 0 when no scheduler is reachable or
// it reports 0 seconds per tick.
uint64_t secondsToTicks(double seconds, SimulationContext* context);

// A hand-written component that looks the scheduler up once, at construction.
class ComponentWithSchedulerAccess : public Component {
 public:
  ComponentWithSchedulerAccess(const std::string& instanceName, SimulationContext* context);
  ~ComponentWithSchedulerAccess() override;

 protected:
  // Null when the lookup failed; using it is then the component's concern.
  v1_scheduler::SchedulerInterfaceForComponents* scheduler;
};

}  // namespace zt
