#include "framework/component/SimulationSingleton.h"

#include "framework/component/tests/StubSimulation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing::ElementsAre;
using Registry = zt::details::SimulationSingletonRegistry;

// Counts its lives, so tests see when the shared object is made and destroyed.
struct Checker {
    Checker() { ++made; }
    virtual ~Checker() { ++destroyed; }
    static inline std::atomic<int> made{0};
    static inline std::atomic<int> destroyed{0};
};

// Takes long enough to make that racing users would each make one.
struct SlowChecker : Checker {
    SlowChecker() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
};

class SimulationSingletonTest : public testing::Test {
protected:
    void SetUp() override {
        Checker::made = 0;
        Checker::destroyed = 0;
    }
    static bool registered(stub::Simulation& sim) { return sim.components.components.count("SingletonRegistry") != 0; }
};

// Logs what the registry does with a registered object.
class Recorder : public Registry::DestroySingletonCallback {
public:
    Recorder(std::vector<std::string>& log, const char* name) : log_(log), name_(name) {}
    void destroy() override { log_.push_back("destroy " + name_); }
    ~Recorder() override { log_.push_back("delete " + name_); }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

TEST_F(SimulationSingletonTest, SharedWithinOneSimulationAndSeparateAcrossSimulations) {
    stub::Simulation first, second;
    zt::SimulationSingleton<Checker> a(&first.context), b(&first.context), c(&second.context);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    EXPECT_EQ(Checker::made, 2);

    // The registry is a component of its simulation that offers its own interfaces.
    vuruvi::CAInterface* component = first.components.lookupComponent("SingletonRegistry");
    ASSERT_NE(component, nullptr);
    vuruvi::if_rev_t revision = 9;
    EXPECT_EQ(component->ObtainInterface("zt.SingletonRegistry", 0, &revision), component);
    EXPECT_EQ(revision, 0u);
    EXPECT_EQ(component->ObtainInterface("zt.SingletonRegistry", 1, nullptr), nullptr);
    auto* interfaces = static_cast<vuruvi::CAInterfaceRegistryIF*>(
        component->ObtainInterface("vuruvi.CAInterfaceRegistry", 0, nullptr));
    ASSERT_NE(interfaces, nullptr);
    EXPECT_STREQ(interfaces->GetName(), "SingletonRegistry");
    EXPECT_EQ(component->ObtainInterface("vuruvi.CAInterface", 0, nullptr), interfaces);
    EXPECT_NE(second.components.lookupComponent("SingletonRegistry"), component);

    // As the engine does at the end; the holders going then ends each simulation's registry.
    zt::releaseSimulationSingletonRegistry(&first.context);
    zt::releaseSimulationSingletonRegistry(&second.context);
}

TEST_F(SimulationSingletonTest, ObjectGoesWithTheRegistryOnceEveryUserAndTheEngineHaveReleased) {
    // 'a', 'b': a holder goes; 'e': the engine releases the simulation. Only the last step ends
    // the object; a second engine release must not stand in for a holder.
    for (const char* order : {"abe", "eab", "aeb", "eeab"}) {
        SCOPED_TRACE(order);
        SetUp();
        stub::Simulation sim;
        std::optional<zt::SimulationSingleton<Checker>> a, b;
        a.emplace(&sim.context);
        b.emplace(&sim.context);
        Checker* shared = a->get();
        for (const char* step = order; *step; ++step) {
            if (*step == 'a')
                a.reset();
            else if (*step == 'b')
                b.reset();
            else
                zt::releaseSimulationSingletonRegistry(&sim.context);
            const bool last = step[1] == '\0';
            EXPECT_EQ(Checker::destroyed, last ? 1 : 0) << "after " << *step;
            EXPECT_EQ(registered(sim), !last) << "after " << *step;
            // Outliving its users, the object is still found until the registry goes.
            if (!last && *step != 'e') {
                EXPECT_EQ(Registry::lookup(&sim.context, zt::SimulationSingleton<Checker>::key(), false), shared);
            }
        }
        EXPECT_EQ(Checker::made, 1);
    }
}

TEST_F(SimulationSingletonTest, OnlyAReferencingLookupKeepsTheObject) {
    const char* key = zt::SimulationSingleton<Checker>::key();
    {
        stub::Simulation sim;
        std::optional<zt::SimulationSingleton<Checker>> holder(&sim.context);
        EXPECT_EQ(Registry::lookup(&sim.context, key, false), holder->get());
        EXPECT_EQ(Registry::lookup(&sim.context, "unknown", true), nullptr);
        holder.reset();
        zt::releaseSimulationSingletonRegistry(&sim.context);
        EXPECT_EQ(Checker::destroyed, 1);
        EXPECT_FALSE(registered(sim));
    }
    {
        stub::Simulation sim;
        std::optional<zt::SimulationSingleton<Checker>> holder(&sim.context);
        EXPECT_EQ(Registry::lookup(&sim.context, key, true), holder->get());
        holder.reset();
        zt::releaseSimulationSingletonRegistry(&sim.context);
        EXPECT_EQ(Checker::destroyed, 1);
        Registry::release(&sim.context, key);
        EXPECT_EQ(Checker::destroyed, 2);
        EXPECT_FALSE(registered(sim));
    }
}

TEST_F(SimulationSingletonTest, InsertKeepsTheObjectAlreadyRegistered) {
    stub::Simulation sim;
    std::vector<std::string> log;
    int first = 1, second = 2;
    EXPECT_TRUE(Registry::insert(&sim.context, "n", &first, new Recorder(log, "first")));
    // A refused callback is disposed of without touching the caller's object.
    EXPECT_FALSE(Registry::insert(&sim.context, "n", &second, new Recorder(log, "second")));
    EXPECT_THAT(log, ElementsAre("delete second"));
    EXPECT_EQ(Registry::lookup(&sim.context, "n", false), &first);

    // The refused insert took no share of the registry: one release ends it.
    Registry::release(&sim.context, "n");
    zt::releaseSimulationSingletonRegistry(&sim.context);
    EXPECT_THAT(log, ElementsAre("delete second", "destroy first", "delete first"));
    EXPECT_FALSE(registered(sim));
}

TEST_F(SimulationSingletonTest, ReleasingMoreThanUsedDoesNotEndAnotherUse) {
    stub::Simulation sim;
    std::vector<std::string> log;
    int object = 0;
    Registry::insert(&sim.context, "n", &object, new Recorder(log, "n"));
    Registry::release(&sim.context, "n");
    Registry::release(&sim.context, "n");
    Registry::release(&sim.context, "unknown");
    EXPECT_EQ(Registry::lookup(&sim.context, "n", true), &object);
    zt::releaseSimulationSingletonRegistry(&sim.context);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(registered(sim));
    Registry::release(&sim.context, "n");
    EXPECT_THAT(log, ElementsAre("destroy n", "delete n"));
}

TEST_F(SimulationSingletonTest, WithoutAComponentRegistryEachHolderHasItsOwnObject) {
    stub::Context noGlobal;
    stub::Context noComponents;
    vuruvi::CAInterfaceRegistry empty("empty");
    noComponents.global = &empty;
    for (zt::SimulationContext* context : {static_cast<zt::SimulationContext*>(nullptr),
                                           static_cast<zt::SimulationContext*>(&noGlobal),
                                           static_cast<zt::SimulationContext*>(&noComponents)}) {
        SetUp();
        std::vector<std::string> log;
        int object = 0;
        EXPECT_FALSE(Registry::insert(context, "n", &object, new Recorder(log, "n")));
        EXPECT_THAT(log, ElementsAre("delete n"));
        EXPECT_EQ(Registry::lookup(context, "n", true), nullptr);
        Registry::release(context, "n");
        zt::releaseSimulationSingletonRegistry(context);
        {
            zt::SimulationSingleton<Checker> a(context), b(context);
            EXPECT_NE(a.get(), nullptr);
            EXPECT_NE(a.get(), b.get());
        }
        EXPECT_EQ(Checker::made, 2);
        EXPECT_EQ(Checker::destroyed, 2);
    }
}

TEST_F(SimulationSingletonTest, RacingFirstUsersShareOneObject) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        SetUp();
        stub::Simulation sim;
        std::atomic<bool> go{false};
        std::vector<Checker*> seen(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                while (!go)
                    std::this_thread::yield();
                zt::SimulationSingleton<SlowChecker> mine(&sim.context);
                seen[i] = mine.get();
            });
        }
        go = true;
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(Checker::made, 1) << "round " << round;
        for (Checker* object : seen)
            EXPECT_EQ(object, seen[0]);
        zt::releaseSimulationSingletonRegistry(&sim.context);
        EXPECT_EQ(Checker::destroyed, 1);
        EXPECT_FALSE(registered(sim));
    }
}

TEST_F(SimulationSingletonTest, UsersComingAndGoingWhileTheEngineReleasesLoseNothing) {
    stub::Simulation sim;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            for (int n = 0; n < 300; ++n)
                zt::SimulationSingleton<Checker> user(&sim.context);
        });
    }
    go = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    zt::releaseSimulationSingletonRegistry(&sim.context);
    for (auto& thread : threads)
        thread.join();
    // A registry made after the engine's release holds a reference of its own.
    zt::releaseSimulationSingletonRegistry(&sim.context);
    EXPECT_GE(Checker::made, 1);
    EXPECT_EQ(Checker::destroyed, Checker::made);
    EXPECT_FALSE(registered(sim));
}

} // namespace
