#include "framework/timing/AsyncSignal.h"
#include "TimingTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace timing_test;

// Records which signal was delivered and on which thread.
struct Handler {
    Handler(zt::AsyncSignal& signal, std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {
        port.signal.bind<&Handler::handle>(this);
        signal.findPort("async_callback").connect(port);
        raiser.connect(signal.findPort("async_control"));
    }
    void handle() {
        log.push_back(name);
        threads.push_back(std::this_thread::get_id());
    }
    zt::AsyncCallback port;
    zt::AsyncControl raiser;
    std::string name;
    std::vector<std::string>& log;
    std::vector<std::thread::id> threads;
};

void settle() { sc_core::wait(sc_core::sc_time(1, sc_core::SC_MS)); }

TEST(AsyncSignal, RaisesFromAHostThreadRunInOrderOnTheSimulationThread) {
    Simulation sim;
    auto a = sim.make<zt::AsyncSignal>("top:a");
    auto b = sim.make<zt::AsyncSignal>("top:b");
    std::vector<std::string> log;
    Handler ha(*a, "a", log), hb(*b, "b", log);
    size_t deliveredDuringRaise = 99;
    sim.run([&] {
        std::thread host([&] {
            ha.raiser.signal();
            hb.raiser.signal();
            ha.raiser.signal();
        });
        host.join();
        deliveredDuringRaise = log.size();
        settle();
    });
    EXPECT_EQ(deliveredDuringRaise, 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
    for (const auto& id : ha.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(AsyncSignal, WithoutAHandlerSignalsAreDropped) {
    Simulation sim;
    auto signal = sim.make<zt::AsyncSignal>("top:s");
    zt::AsyncControl raiser;
    raiser.connect(signal->findPort("async_control"));
    sim.run([&] {
        raiser.signal();
        settle();
    });
    SUCCEED();
}

TEST(AsyncSignal, DestructionDropsQueuedDeliveries) {
    Simulation sim;
    auto signal = sim.make<zt::AsyncSignal>("top:s");
    std::vector<std::string> log;
    auto handler = std::make_unique<Handler>(*signal, "s", log);
    sim.run([&] {
        handler->raiser.signal();
        handler->raiser.signal();
        signal.reset(); // the handler stays: a delivery would reach it (or freed memory)
        settle();
    });
    EXPECT_TRUE(log.empty());
}

TEST(AsyncSignal, FactoryCreatesIt) {
    Simulation sim;
    zt::ComponentFactory* factory = zt::createAsyncSignalFactory();
    std::unique_ptr<zt::ComponentBase> made(factory->instantiate("top:made", &sim.context, {}));
    factory->release();
    EXPECT_NE(dynamic_cast<zt::AsyncSignal*>(made.get()), nullptr);
}

} // namespace
