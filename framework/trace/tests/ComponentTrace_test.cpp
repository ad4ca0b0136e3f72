#include "framework/trace/ComponentTrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "vuruvi/CAInterfaceRegistry.h"

namespace {

zt::EventSource<uint32_t>* source(const char* name) {
    auto* s = new zt::EventSource<uint32_t>(name, "");
    s->addField("v", "", zt::kFieldUnsigned, 4, 0);
    return s;
}

void ignore(void*, const Zub::v1::EventClass*, const uint8_t*) {}

TEST(ComponentTraceTest, ListsVisibleSourcesByNameAndFindsHiddenOnesByName) {
    unsetenv("ZARARAD_SHOW_HIDDEN_TRACE_SOURCES");
    zt::ZTComponentTrace trace;
    auto* b = source("b");
    auto* a = source("a");
    auto* c = source("c");
    auto* h = source("h");
    trace.adoptEventSource(b);
    trace.adoptEventSource(a);
    trace.adoptEventSource(c);
    trace.registerHiddenEventSource(h);
    EXPECT_EQ(trace.getNumberOfTraceSources(), 3u);
    EXPECT_EQ(trace.getTraceSource(0), a);
    EXPECT_EQ(trace.getTraceSource(2), c);
    EXPECT_EQ(trace.getTraceSource(3), nullptr);
    EXPECT_EQ(c->getIndex(), 2);
    EXPECT_EQ(trace.findTraceSource("h"), h);
    EXPECT_EQ(h->getIndex(), -1);
    EXPECT_EQ(trace.findTraceSource("x"), nullptr);
    delete h;
}

TEST(ComponentTraceTest, ShowHiddenListsHiddenSourcesAsVisible) {
    setenv("ZARARAD_SHOW_HIDDEN_TRACE_SOURCES", "1", 1);
    zt::ZTComponentTrace trace;
    auto* h = source("h");
    trace.registerHiddenEventSource(h);
    EXPECT_EQ(trace.getNumberOfTraceSources(), 1u);
    EXPECT_EQ(h->getIndex(), 0);
    delete h;
}

// An owner that answers one interface of its own.
struct Owner : vuruvi::CAInterface {
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        return std::string(name) == "owner.Own" || std::string(name) == "ComponentTraceInterface1" ? this : nullptr;
    }
};

TEST(ComponentTraceTest, AnswersItsOwnInterfaceAndPassesOthersToTheOwner) {
    zt::ZTComponentTrace trace;
    vuruvi::if_rev_t rev = 0;
    EXPECT_EQ(trace.ObtainInterface("ComponentTraceInterface1", 2, &rev), &trace);
    EXPECT_EQ(rev, 2u);
    EXPECT_EQ(trace.ObtainInterface("owner.Own", 0, nullptr), nullptr);
    Owner owner;
    trace.setOwner(&owner);
    EXPECT_EQ(trace.ObtainInterface("owner.Own", 0, nullptr), &owner);
    EXPECT_EQ(trace.ObtainInterface("ComponentTraceInterface1", 3, nullptr), &owner);
}

// A target that brings a component trace, a whole system of them, or a registry.
struct Target : vuruvi::CAInterface {
    vuruvi::CAInterface* trace = nullptr;
    vuruvi::CAInterface* system = nullptr;
    vuruvi::CAInterfaceRegistry* registry = nullptr;
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        const std::string n = name;
        if (n == "ComponentTraceInterface1") return trace;
        if (n == "SystemTraceInterface1") return system;
        if (n == "vuruvi.CAInterfaceRegistry") return registry;
        return nullptr;
    }
};

struct SubSystem : Zub::v1::SystemTraceInterface {
    zt::ZTComponentTrace whole, core;
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return this; }
    uint32_t getNumberOfComponents() override { return 2; }
    const char* getComponentName(uint32_t i) override { return i ? "core0" : ""; }
    Zub::v1::ComponentTraceInterface* getComponentTrace(const char*) override { return nullptr; }
    Zub::v1::ComponentTraceInterface* getComponentTraceByIndex(uint32_t i) override {
        return i ? static_cast<Zub::v1::ComponentTraceInterface*>(&core) : &whole;
    }
};

TEST(TraceManagerTest, ListsEveryComponentByPathAndRegistersInTheRoots) {
    zt::ZTComponentTrace uart, timer;
    SubSystem cluster;
    vuruvi::CAInterfaceRegistry registry("top");
    Target top, uartTarget, timerTarget, clusterTarget;
    top.registry = &registry;
    uartTarget.trace = &uart;
    timerTarget.trace = &timer;
    clusterTarget.system = &cluster;
    std::map<std::string, vuruvi::CAInterface*> targets{
        {"top", &top}, {"top.uart", &uartTarget}, {"top.timer", &timerTarget}, {"cluster", &clusterTarget}};
    zt::ZTTraceManager manager(targets);
    const char* expected[] = {"cluster", "cluster.core0", "top.timer", "top.uart"};
    ASSERT_EQ(manager.getNumberOfComponents(), 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_STREQ(manager.getComponentName(i), expected[i]);
    EXPECT_EQ(manager.getComponentName(4), nullptr);
    EXPECT_EQ(manager.getComponentTrace("top.uart"), &uart);
    EXPECT_EQ(manager.getComponentTrace("cluster.core0"), &cluster.core);
    EXPECT_EQ(manager.getComponentTrace(nullptr), nullptr);
    EXPECT_EQ(manager.getComponentTraceByIndex(9), nullptr);
    EXPECT_EQ(registry.ObtainInterface("SystemTraceInterface1", 0, nullptr), &manager);
    EXPECT_EQ(manager.ObtainInterface("SystemTraceInterface1", 0, nullptr), &manager);
}

TEST(TraceManagerTest, WithoutRegistryAnswersItselfAndRefusesNewerRevisions) {
    zt::ZTTraceManager manager({});
    EXPECT_EQ(manager.ObtainInterface("SystemTraceInterface1", 0, nullptr), &manager);
    EXPECT_EQ(manager.ObtainInterface("vuruvi.CAInterface", 0, nullptr), &manager);
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager.ObtainInterface("SystemTraceInterface1", 1, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: Newer revision '1' of interface 'SystemTraceInterface1' requested than available (0).\n"
              "You need a newer release of the tool to work with this trace plugin.\n");
}

TEST(TraceManagerTest, DestroyingTheManagerDetachesHiddenSourcesToo) {
    unsetenv("ZARARAD_SHOW_HIDDEN_TRACE_SOURCES");
    zt::ZTComponentTrace trace;
    auto* visible = source("v");
    auto* hidden = source("h");
    trace.adoptEventSource(visible);
    trace.registerHiddenEventSource(hidden);
    visible->createEventClass(1)->registerCallback(&ignore, nullptr);
    hidden->createEventClass(1)->registerCallback(&ignore, nullptr);
    Target target;
    target.trace = &trace;
    {
        zt::ZTTraceManager manager({{"top.dev", &target}});
    }
    visible->updateActivity();
    hidden->updateActivity();
    EXPECT_FALSE(visible->isActive());
    EXPECT_FALSE(hidden->isActive());
    delete hidden;
}

}  // namespace
