#include "framework/component/ComponentFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/component/ParameterFilter.h"
#include "framework/component/SchedulerInterface.h"
#include "framework/component/tests/StubSimulation.h"
#include "vuruvi/CAInterfaceRegistry.h"

namespace {

using vuruvi::CAInterface;
using vuruvi::DOVI_PARAM_INT;
using vuruvi::DoviParameterInfo_t;
using zt::ComponentFactory;
using Entry = zt::ComponentFactory::TargetEntry;

// A factory whose builder publishes a fixed list of entries and counts its runs.
class ListFactory : public zt::BasicComponentFactory {
 public:
  explicit ListFactory(std::vector<Entry> entries) : list_(std::move(entries)) {}
  void release() override {}
  zt::ComponentBase* instantiate(const std::string&, zt::SimulationContext*, const zt::Params&) override {
    return nullptr;
  }
  int builds = 0;

 protected:
  void buildTargetInfos() override {
    ++builds;
    for (const Entry& entry : list_) addTargetInfo(entry, entry.instancePath);
  }

 private:
  std::vector<Entry> list_;
};

// A composite's factory: its own target first, then its child's under "sub".
class CompositeFactory : public ListFactory {
 public:
  CompositeFactory(ComponentFactory& child, bool includeOwn)
      : ListFactory({{nullptr, 0, nullptr, "", 0}}), child_(child), includeOwn_(includeOwn) {}

 protected:
  void buildTargetInfos() override {
    ListFactory::buildTargetInfos();
    addSubcomponentTargetInfos(child_, "sub", includeOwn_);
  }

 private:
  ComponentFactory& child_;
  bool includeOwn_;
};

const DoviParameterInfo_t kChildInfos[] = {
    {0x10000001, "diagnostics", DOVI_PARAM_INT, "", 0, 0, 4, 0, ""},
    {0x10000002, "size", DOVI_PARAM_INT, "", 0, 0, 100, 10, ""},
};

std::vector<Entry> childEntries() {
  return {{nullptr, 2, kChildInfos, "", 7}, {nullptr, 1, kChildInfos + 1, "a", 0},
          {nullptr, 0, nullptr, "a.b", 0}};
}

std::vector<std::string> paths(ComponentFactory& factory) {
  std::vector<std::string> result;
  for (uint32_t i = 0; i < factory.getNumberOfTargetInfos(); ++i)
    result.push_back(factory.getTargetInfo(i)->instancePath);
  return result;
}

TEST(ComponentFactory, CompositePublishesItsTargetThenItsChildsUnderDottedPaths) {
  struct Case {
    bool includeOwn;
    std::vector<std::string> expected;
  };
  for (const Case& c : {Case{true, {"", "sub", "sub.a", "sub.a.b"}},
                        Case{false, {"", "sub.a", "sub.a.b"}}}) {
    ListFactory child(childEntries());
    CompositeFactory top(child, c.includeOwn);
    EXPECT_EQ(paths(top), c.expected) << "includeOwn " << c.includeOwn;
    // Entries are copies that keep the child's descriptions and carried value.
    const Entry* a = top.lookupTargetInfo("sub.a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->parameterInfos, kChildInfos + 1);
    if (c.includeOwn) {
      EXPECT_EQ(top.lookupTargetInfo("sub")->extra, 7u);
    }
  }
}

TEST(ComponentFactory, ListIsBuiltOnceOnFirstUse) {
  ListFactory child(childEntries());
  CompositeFactory top(child, true);
  EXPECT_EQ(top.instantiate("x", nullptr, {}), nullptr);
  EXPECT_EQ(top.builds, 0) << "creating a component must not build the list";
  EXPECT_EQ(top.getNumberOfTargetInfos(), 4u);
  EXPECT_NE(top.getTargetInfo(3), nullptr);
  EXPECT_NE(top.lookupTargetInfo(""), nullptr);
  EXPECT_EQ(top.builds, 1);
  EXPECT_EQ(child.builds, 1);

  // Adding to an unbuilt factory builds it first, so its own entry stays first.
  ListFactory parent({{nullptr, 0, nullptr, "", 0}});
  parent.addSubcomponentTargetInfos(top, "top", true);
  EXPECT_EQ(paths(parent), (std::vector<std::string>{"", "top", "top.sub", "top.sub.a", "top.sub.a.b"}));
}

TEST(ComponentFactory, LookupsMatchWholePathsAndIndicesBelowTheCount) {
  ListFactory child(childEntries());
  CompositeFactory top(child, true);
  EXPECT_EQ(top.lookupTargetInfo("sub")->instancePath, "sub");
  for (const char* miss : {"SUB", "sub.", "su", "sub.a.b.c", "a"})
    EXPECT_EQ(top.lookupTargetInfo(miss), nullptr) << miss;
  EXPECT_EQ(top.getTargetInfo(4), nullptr);
  EXPECT_EQ(top.getTargetInfo(static_cast<uint32_t>(-1)), nullptr);
}

TEST(ComponentFactory, FilteredChildPublishesRewrittenParameterLists) {
  // Hides the child's own diagnostics and re-ranges the size of its subcomponent "a".
  const ParameterFilter filter{
      {ParameterFilter::kFixed | 0x10000001, "diagnostics", DOVI_PARAM_INT, "", 0, 0, 4, 2, ""},
      {0x10000002, "a.size", DOVI_PARAM_INT, "Size", 0, 0, 50, 20, ""},
  };
  ListFactory child(childEntries());
  ListFactory parent({{nullptr, 0, nullptr, "", 0}});
  parent.addChildTargetInfos(child, "sub", true, filter);
  ASSERT_EQ(paths(parent), (std::vector<std::string>{"", "sub", "sub.a", "sub.a.b"}));

  const Entry* own = parent.lookupTargetInfo("sub");
  ASSERT_EQ(own->parameterCount, 1u);
  EXPECT_STREQ(own->parameterInfos[0].name, "size");
  EXPECT_EQ(own->parameterInfos[0].maxValue, 100) << "the filter names a.size, not size";
  const Entry* a = parent.lookupTargetInfo("sub.a");
  ASSERT_EQ(a->parameterCount, 1u);
  EXPECT_STREQ(a->parameterInfos[0].name, "size");
  EXPECT_EQ(a->parameterInfos[0].maxValue, 50);
  EXPECT_EQ(a->parameterInfos[0].defaultValue, 20);

  // Without rules the entries are added as they are.
  ListFactory plain({{nullptr, 0, nullptr, "", 0}});
  plain.addChildTargetInfos(child, "sub", false, ParameterFilter{});
  EXPECT_EQ(plain.lookupTargetInfo("sub.a")->parameterInfos, kChildInfos + 1);
  EXPECT_EQ(plain.lookupTargetInfo("sub"), nullptr);
}

TEST(ComponentFactory, ReferenceCountedFactoryDeletesItselfOnRelease) {
  static bool destroyed;
  struct Counted : zt::QZComponentFactory {
    ~Counted() override { destroyed = true; }
    zt::ComponentBase* instantiate(const std::string&, zt::SimulationContext*, const zt::Params&) override {
      return nullptr;
    }
  };
  destroyed = false;
  (new Counted)->release();
  EXPECT_TRUE(destroyed);
}

// --- lookups through the simulation context ---

using Registry = stub::ComponentRegistry;
using Scheduler = stub::Scheduler;
using Simulation = stub::Simulation;

TEST(ObtainComponentInterface, FindsTheInterfaceOrSaysWhichStepFailed) {
  Simulation sim;
  vuruvi::CAInterfaceRegistry empty("empty");
  struct Case {
    CAInterface* registry;
    const char* component;
    const char* interface;
    vuruvi::if_rev_t minRev;
    const char* error;  // null: found
  };
  const char* kScheduler = Scheduler::IFNAME();
  const Case cases[] = {
      {nullptr, "scheduler", kScheduler, 1, "componentRegistryInterface pointer may not be NULL"},
      {&sim.global, nullptr, nullptr, 1, "componentName pointer may not be NULL"},
      {&sim.global, "scheduler", nullptr, 1, "ifName pointer may not be NULL"},
      {&empty, "scheduler", kScheduler, 1, "ComponentRegistry interface not found"},
      {&sim.global, "clock", kScheduler, 1, "component not found in component registry"},
      {&sim.global, "scheduler", kScheduler, 2, "interface not found"},
      {&sim.global, "scheduler", "zt.Other", 0, "interface not found"},
      {&sim.global, "scheduler", kScheduler, 1, nullptr},
  };
  for (const Case& c : cases) {
    std::string error = "untouched";
    vuruvi::if_rev_t actual = 99;
    CAInterface* found =
        zt::obtainComponentInterface(c.registry, c.component, c.interface, c.minRev, &actual, &error);
    if (c.error) {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(error, c.error);
    } else {
      EXPECT_EQ(found, &sim.scheduler);
      EXPECT_EQ(error, "untouched");
      EXPECT_EQ(actual, 1u);
    }
    // The error text is optional.
    EXPECT_EQ(zt::obtainComponentInterface(c.registry, c.component, c.interface, c.minRev, nullptr, nullptr),
              found);
  }
}

TEST(GetSchedulerInterface, PrintsTheFirstMissingStep) {
  struct Case {
    int breakAt;  // 0: nothing missing
    const char* printed;
  };
  const Case cases[] = {
      {0, ""},
      {1, "simulation context may not be NULL!"},
      {2, "global interface registry not available!"},
      {3, "global component registry not available!"},
      {4, "global 'scheduler' component not available!"},
      {5, "SchedulerInterfaceForComponents not available!"},
  };
  for (const Case& c : cases) {
    Simulation sim;
    vuruvi::CAInterfaceRegistry otherComponent("other");
    zt::SimulationContext* context = &sim.context;
    if (c.breakAt == 1) context = nullptr;
    if (c.breakAt == 2) sim.context.global = nullptr;
    if (c.breakAt == 3) sim.global.UnregisterInterface(Registry::IFNAME());
    if (c.breakAt == 4) sim.components.unregisterComponent("scheduler");
    if (c.breakAt == 5) sim.components.registerComponent("scheduler", &otherComponent);

    testing::internal::CaptureStdout();
    auto* scheduler = zt::getSchedulerInterface(context, "Caller", "top.cpu");
    const std::string out = testing::internal::GetCapturedStdout();
    if (c.breakAt == 0) {
      EXPECT_EQ(scheduler, &sim.scheduler);
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(scheduler, nullptr);
      EXPECT_EQ(out, std::string("Fatal internal error: Caller(instance=top.cpu): ") + c.printed + "\n");
    }
  }
}

class Timer : public zt::ComponentWithSchedulerAccess {
 public:
  using ComponentWithSchedulerAccess::ComponentWithSchedulerAccess;
  zt::v1_scheduler::SchedulerInterfaceForComponents* schedulerInUse() const { return scheduler; }
};

TEST(ComponentWithSchedulerAccess, LooksTheSchedulerUpAtConstruction) {
  Simulation sim;
  EXPECT_EQ(Timer("top:timer", &sim.context).schedulerInUse(), &sim.scheduler);

  testing::internal::CaptureStdout();
  Timer orphan("top:timer", nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Fatal internal error: ComponentWithSchedulerAccess::ComponentWithSchedulerAccess"
            "(instance=top.timer): simulation context may not be NULL!\n");
  EXPECT_EQ(orphan.schedulerInUse(), nullptr);
}

}  // namespace
