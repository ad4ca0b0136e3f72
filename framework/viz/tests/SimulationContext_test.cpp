#include "framework/viz/SimulationContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" int sc_main(int, char**) { return 0; }

namespace {

using testing::ElementsAre;

class Named : public vuruvi::CAInterface {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
};

struct Listed : zt::ComponentRegistry::ComponentListVisitor {
    std::vector<std::string> names;
    void visit(const char* name, vuruvi::CAInterface*) override { names.push_back(name); }
};

std::vector<std::string> listed(zt::ComponentRegistry& registry) {
    Listed visitor;
    registry.enumerateComponents(&visitor);
    return visitor.names;
}

TEST(ComponentRegistry, RegistersReplacesHidesAndCounts) {
    zt::SimpleComponentRegistry registry;
    Named first, second;
    registry.registerComponent("zub", &first);
    registry.registerComponent("abc", &first);
    registry.registerComponent("nothing", nullptr);
    registry.registerComponent(nullptr, &first);
    EXPECT_THAT(listed(registry), ElementsAre("abc", "zub"));

    EXPECT_EQ(registry.adjustComponentCount("abc", 2), 2);
    EXPECT_EQ(registry.adjustComponentCount("abc", -1), 1);
    EXPECT_EQ(registry.adjustComponentCount("unknown", 5), 0);
    EXPECT_EQ(registry.adjustComponentCount(nullptr, 5), 0);

    registry.hideComponent("abc");
    EXPECT_THAT(listed(registry), ElementsAre("zub"));
    EXPECT_EQ(registry.getComponent("abc"), &first);

    // Registering again replaces the interface, shows the entry and restarts its count.
    registry.registerComponent("abc", &second);
    EXPECT_THAT(listed(registry), ElementsAre("abc", "zub"));
    EXPECT_EQ(registry.getComponent("abc"), &second);
    EXPECT_EQ(registry.adjustComponentCount("abc", 0), 0);

    registry.unregisterComponent("abc");
    registry.unregisterComponent(nullptr);
    EXPECT_EQ(registry.getComponent("abc"), nullptr);
    EXPECT_EQ(registry.lookupComponent("zub"), &first);
    registry.enumerateComponents(nullptr);
}

TEST(ComponentRegistry, WithoutAParentAnswersOnlyItsOwnNamesAtRevisionZero) {
    zt::SimpleComponentRegistry registry;
    vuruvi::if_rev_t revision = 7;
    EXPECT_EQ(registry.ObtainInterface("zt.ComponentRegistry", 0, &revision), &registry);
    EXPECT_EQ(revision, 0u);
    EXPECT_EQ(registry.ObtainInterface("vuruvi.CAInterface", 0, nullptr), &registry);
    EXPECT_EQ(registry.ObtainInterface("zt.ComponentRegistry", 1, nullptr), nullptr);
    EXPECT_EQ(registry.ObtainInterface("other", 0, nullptr), nullptr);
}

TEST(SimulationContext, TheComponentRegistryAndTheGlobalRegistryFindEachOther) {
    viz::SimulationContext context;
    vuruvi::CAInterface* global = context.getGlobalInterfaceRegistry();
    EXPECT_EQ(global, context.getGlobalInterface());
    EXPECT_EQ(global->ObtainInterface("zt.ComponentRegistry", 0, nullptr), &context.componentRegistry());
    EXPECT_EQ(context.componentRegistry().ObtainInterface("zt.ComponentRegistry", 0, nullptr),
              &context.componentRegistry());
    EXPECT_EQ(context.componentRegistry().ObtainInterface("vuruvi.CAInterfaceRegistry", 0, nullptr), global);
    EXPECT_EQ(context.getSimulationEngine(), nullptr);

    Named component;
    context.componentRegistry().registerComponent("doviSimulation", &component);
    std::string error;
    EXPECT_EQ(zt::obtainComponentInterface(global, "doviSimulation", "x", 0, nullptr, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace
