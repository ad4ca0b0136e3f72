// Serves a component with two registers, CTRL and DATA, over the Ostrel TCP server, while a
// stand-in for the software writes DATA every few milliseconds as long as simulation time runs.
// Prints its port as tovo-host does, and ends after --run-time seconds (default 30).
#include "ostrel/OstrelUtilities.h"
#include "ostrel/tcp/OstrelTcpFunctions.h"
#include "ostrel/tcp/tests/RegisterTarget.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    using namespace ostrel::r0main;
    using namespace ostrel::test_target;
    double runTime = 30;
    std::string connection = "tcpserver";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--run-time") && i + 1 < argc) {
            char* end = nullptr;
            runTime = std::strtod(argv[++i], &end);
            if (*end || runTime <= 0) {
                std::fprintf(stderr, "--run-time needs a positive number of seconds, got '%s'\n", argv[i]);
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--connection") && i + 1 < argc) {
            connection = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--run-time SECONDS] [--connection SPEC]\n", argv[0]);
            return 2;
        }
    }
    ostrel::impl::installOstrelTcp();
    OstrelGlobalInstance global;
    StoppableEngine engine(global);
    RegisterComponent component(global, "component.regs");
    SimulationLock simulation;
    global.setProxyInterface(&simulation);

    OstrelPendingRequest start("tcpServer_start", 0);
    start.params().writeMember("connectionSpec", OstrelValue::string(connection));
    if (engine.instance().call(start) != E_ok) {
        std::fprintf(stderr, "Starting the Ostrel server failed: %s\n", start.getErrorMessage().c_str());
        return 1;
    }
    OstrelPendingRequest port("tcpServer_getPort", 0);
    if (engine.instance().call(port) != E_ok) {
        std::fprintf(stderr, "The Ostrel server has no port: %s\n", port.getErrorMessage().c_str());
        return 1;
    }
    std::printf("Ostrel server started listening to port %llu\n",
                static_cast<unsigned long long>(port.getResult().readUint64()));
    std::fflush(stdout);

    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(runTime);
    uint64_t value = 0;
    while (std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard<std::recursive_mutex> step(simulation.step);
            if (engine.running()) {
                engine.advance();
                component.write(RegisterComponent::DATA, ++value);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    global.setProxyInterface(nullptr);
    return 0;
}
