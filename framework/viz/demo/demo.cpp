// The demo platform run through the simulation engine, as a host drives it: the simulation
// thread builds the exported module, the host reads and sets parameters, asks for the run,
// sees the debug targets, and ends the simulation. Every phase of the engine and every control
// call that reaches a component is printed as it happens.
#include "framework/corvan/ComponentDescriptor.h"
#include "framework/corvan/DescriptorComponent.h"
#include "framework/corvan/DescriptorFactory.h"
#include "framework/runtime/SimulationThread.h"
#include "framework/runtime/viz_evs_Tovo4_RD_Halvard.h"
#include "framework/viz/EngineServices.h"
#include "framework/viz/ExportedVirtualSubsystem.h"
#include "framework/viz/SimulationEngine.h"
#include "framework/viz/viz_simcontroller.h"

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

void show(const char* what, zt::DescriptorComponent& c) { std::cout << "    " << what << " " << c.getHierarchicalName() << "\n"; }

const zt::ComponentBehaviours kShowCalls{
    [](zt::DescriptorComponent& c) { show("construct", c); },
    [](zt::DescriptorComponent& c, const zt::Params&) { show("configure", c); },
    [](zt::DescriptorComponent& c) { show("init", c); },
    [](zt::DescriptorComponent& c) { show("interconnect", c); },
    [](zt::DescriptorComponent& c, int32_t) { show("reset", c); },
    [](zt::DescriptorComponent& c) { show("terminate", c); },
};

const CorvanComponent::Property kUartProperties[] = {
    {"component_name", "DemoUart", 0}, {"version", "1.0", 0}, {nullptr, nullptr, 0}};
const zt::ComponentDescriptor kUart{
    "DemoUart",
    kUartProperties,
    {{"baud_rate", vuruvi::DOVI_PARAM_INT, 38400, 110, 921600, "", "Baud rate", false, true, 0x30000001},
     {"label", vuruvi::DOVI_PARAM_STRING, 0, 0, 0, "console", "Label"}},
    {},
    {},
    {},
    true,
    "A serial port",
    &kShowCalls,
};

const CorvanComponent::Property kCpuProperties[] = {
    {"component_name", "DemoCpu", 0}, {"version", "1.0", 0}, {"executes_software", "1", 0}, {nullptr, nullptr, 0}};
const zt::ComponentDescriptor kCpu{
    "DemoCpu",
    kCpuProperties,
    {{"clock_hz", vuruvi::DOVI_PARAM_INT, 100000000, 1, 4000000000LL, "", "Clock", true, true, 0x30000002}},
    {},
    {},
    {},
    true,
    "A processor",
    &kShowCalls,
};

const CorvanComponent::Property kBoardProperties[] = {
    {"component_name", "DemoBoard", 0}, {"version", "1.0", 0}, {nullptr, nullptr, 0}};
const zt::ComponentDescriptor kBoard{
    "DemoBoard",
    kBoardProperties,
    {{"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "", "Diagnostic level"}},
    {},
    {{"cpu", &zt::descriptorFactory<kCpu>, {}}, {"uart", &zt::descriptorFactory<kUart>, {}}},
    {},
    true,
    "Demo board: a processor and a serial port",
    &kShowCalls,
};

const char* const kPhaseNames[] = {
    "INITIAL_PLUGIN_LOADING_COMPLETE", "INSTANTIATE_ENTER", "INSTANTIATE", "INSTANTIATE_LEAVE", "INIT_ENTER", "INIT",
    "INIT_LEAVE", "BEFORE_END_OF_ELABORATION", "END_OF_ELABORATION", "INITIAL_RESET_ENTER", "INITIAL_RESET",
    "INITIAL_RESET_LEAVE", "START_OF_SIMULATION", "RESET_ENTER", "RESET", "RESET_LEAVE", "END_OF_SIMULATION",
    "TERMINATE_ENTER", "TERMINATE", "TERMINATE_LEAVE",
};

// Stands where Ostrel's simulation add-on will: it hears the phases.
class PhasePrinter : public viz::EngineServices {
public:
    void simulationPhase(int phase, uint64_t) override {
        std::cout << "  phase " << phase << " " << kPhaseNames[phase] << "\n";
    }
};

std::unique_ptr<sc_core::sc_module> buildPlatform() {
    return std::make_unique<Tovo4_RD_Halvard_NMS::viz_evs_Tovo4_RD_Halvard_lumbra>(
        "Tovo4_RD_Halvard", zt::descriptorFactory<kBoard>());
}

viz::ExportedVirtualSubsystem& platform() {
    return *viz::SimulationEngine::getSimulationEngine()->subsystems().front();
}

} // namespace

int sc_main(int, char**) { return viz::runSimulationMain(buildPlatform); }

int main() {
    static PhasePrinter phases;
    viz::setEngineServices(&phases);
    std::cout << "Tovo4_RD_Halvard demo platform, run through the simulation engine\n\n";
    if (!viz::startSimulationThread()) {
        std::cerr << "the simulation thread did not start\n";
        return 1;
    }

    std::cout << "parameters the host sees:\n";
    std::ostringstream errors;
    for (const vuruvi::DoviParameterInfo_t& info : platform().getParameterInfos({}, errors))
        std::cout << "  " << info.name << " (" << info.description << ")"
                  << (info.isRunTime ? ", run-time" : "") << "\n";

    std::cout << "\nthe host sets uart.baud_rate to 115200 and cpu.clock_hz to 0:\n";
    for (auto [name, value] : {std::pair{"uart.baud_rate", "115200"}, std::pair{"cpu.clock_hz", "0"}}) {
        const bool accepted = viz::viz_set_parameter(name, value);
        std::cout << "  " << name << ": " << (accepted ? "accepted" : "refused") << std::endl;
    }

    std::cout << "\nthe host asks for the run; the engine elaborates the platform:\n";
    viz::resumeSimulation();

    std::cout << "\ndebug targets:\n";
    for (const auto& target : viz::SimulationEngine::getSimulationEngine()->targetRecords())
        std::cout << "  " << target->id << " " << target->instanceName << " (" << target->targetName << ", "
                  << target->systemName << ")" << (target->executesSoftware ? ", runs software" : "") << "\n";

    std::cout << "\nthe host ends the simulation:\n";
    viz::viz_get_default_simcontroller()->shutdown();
    viz::joinSimulationThread();
    std::cout << "\ndone\n";
    return 0;
}
