#include "vuruvi/CAInterfaceRegistry.h"
#include "vuruvi/DoviBroker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using vuruvi::CAInterface;
using vuruvi::CAInterfaceRegistry;
using vuruvi::if_rev_t;

namespace {

struct Dummy : CAInterface {
    CAInterface* ObtainInterface(const char*, if_rev_t, if_rev_t*) override { return nullptr; }
};

struct Collect : vuruvi::CAInterfaceVisitor {
    std::vector<std::pair<std::string, if_rev_t>> seen;
    void visit(const char* name, if_rev_t rev) override { seen.emplace_back(name, rev); }
};

TEST(CAInterfaceRegistry, AnswersItsOwnNamesAndName) {
    CAInterfaceRegistry reg("UnpredArchMsgPluginFactory");
    EXPECT_STREQ(reg.GetName(), "UnpredArchMsgPluginFactory");
    if_rev_t rev = 99;
    EXPECT_EQ(reg.ObtainInterface("vuruvi.CAInterfaceRegistry", 0, &rev), &reg);
    EXPECT_EQ(rev, 0u);
    EXPECT_EQ(reg.ObtainInterface("vuruvi.CAInterface", 0, nullptr), &reg);
    Collect c;
    reg.EnumerateInterfaces(&c);
    EXPECT_THAT(c.seen, ::testing::ElementsAre(std::make_pair(std::string("vuruvi.CAInterface"), 0u),
                                               std::make_pair(std::string("vuruvi.CAInterfaceRegistry"), 0u)));
}

TEST(CAInterfaceRegistry, KeepsHighestRevisionAndRefusesNewerRequests) {
    CAInterfaceRegistry reg("r");
    Dummy a, b, c;
    reg.RegisterInterface("x", 2, &a);
    reg.RegisterInterface("x", 1, &b);
    if_rev_t rev = 0;
    EXPECT_EQ(reg.ObtainInterface("x", 0, &rev), &a);
    EXPECT_EQ(rev, 2u);
    reg.RegisterInterface("x", 2, &c);
    EXPECT_EQ(reg.ObtainInterface("x", 2, nullptr), &c);

    rev = 77;
    EXPECT_EQ(reg.ObtainInterface("x", 3, &rev), nullptr);
    EXPECT_EQ(rev, 77u) << "a refusal must not write the revision";

    static const char hint[] = "update the plug-in";
    reg.SetRevisionErrorHint(hint);
    testing::internal::CaptureStderr();
    EXPECT_EQ(reg.ObtainInterface("x", 3, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: Newer revision '3' of interface 'x' requested than available (2).\n       update the plug-in");
}

TEST(CAInterfaceRegistry, IgnoresBadRegistrationsAndLookups) {
    CAInterfaceRegistry reg("r");
    Dummy a;
    reg.RegisterInterface(nullptr, 0, &a);
    reg.RegisterInterface("", 0, &a);
    reg.RegisterInterface("y", 0, nullptr);
    EXPECT_EQ(reg.ObtainInterface("y", 0, nullptr), nullptr);
    EXPECT_EQ(reg.ObtainInterface(nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(reg.ObtainInterface("", 0, nullptr), nullptr);
    reg.RegisterInterface("y", 0, &a);
    reg.UnregisterInterface("y");
    reg.UnregisterInterface("never-there");
    EXPECT_EQ(reg.ObtainInterface("y", 0, nullptr), nullptr);
    reg.EnumerateInterfaces(nullptr);
}

TEST(CAInterfaceRegistry, OrdersByBytesShorterFirst) {
    CAInterfaceRegistry reg("r");
    Dummy a;
    for (const char* n : {"ab", "a", "B", "\xff"})
        reg.RegisterInterface(n, 0, &a);
    Collect c;
    reg.EnumerateInterfaces(&c);
    std::vector<std::string> names;
    for (auto& e : c.seen)
        names.push_back(e.first);
    EXPECT_THAT(names, ::testing::ElementsAre("B", "a", "ab", "vuruvi.CAInterface", "vuruvi.CAInterfaceRegistry",
                                              "\xff"));
}

TEST(HostInterfaces, NamesAndRevisions) {
    struct Row {
        const char* got;
        const char* want;
    };
    const Row rows[] = {
        {vuruvi::CAInterface::IFNAME(), "vuruvi.CAInterface"},
        {vuruvi::CAInterfaceRegistryIF::IFNAME(), "vuruvi.CAInterfaceRegistry"},
        {vuruvi::DoviBroker::IFNAME(), "vuruvi.DoviBroker2"},
        {vuruvi::DoviSimulationFactory::IFNAME(), "vuruvi.DoviSimulationFactory2"},
        {vuruvi::DoviSimulation::IFNAME(), "vuruvi.DoviSimulation2"},
        {vuruvi::DoviSimulationCallback::IFNAME(), "vuruvi.DoviSimulationCallback2"},
        {vuruvi::DoviErrorCallback::IFNAME(), "vuruvi.DoviErrorCallback2"},
    };
    for (const Row& r : rows)
        EXPECT_STREQ(r.got, r.want);
    EXPECT_EQ(vuruvi::DoviSimulation::IFREVISION(), 0u);
}

} // namespace
