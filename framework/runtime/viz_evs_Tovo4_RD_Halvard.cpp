#include "framework/runtime/viz_evs_Tovo4_RD_Halvard.h"

#include "framework/runtime/ShimFactory.h"
#include "framework/runtime/SimulationThread.h"
#include "framework/corvan/DescriptorComponent.h"
#include "framework/viz/ScriptAttachment.h"

namespace Tovo4_RD_Halvard_NMS {

namespace {

// The scripted core comes from the core-model library, like the other stand-in cores.
void offerScriptCores() {
    viz::ScriptCoreSupport support;
    support.makeFactory = []() -> zt::ComponentFactory* { return zt::createShimFactory("Tovo_ScriptCore"); };
    support.child = [](zt::ComponentBase& parent, const std::string& name) -> zt::ComponentBase* {
        auto* composite = dynamic_cast<zt::DescriptorComponent*>(&parent);
        return composite ? composite->child(name) : nullptr;
    };
    viz::setScriptCoreSupport(support);
}

} // namespace

viz_evs_Tovo4_RD_Halvard::viz_evs_Tovo4_RD_Halvard(sc_core::sc_module_name name)
    : sc_core::sc_module(name), viz::viz_evs_base(sc_core::sc_module::name()) {
    offerScriptCores();
}

viz_evs_Tovo4_RD_Halvard::viz_evs_Tovo4_RD_Halvard(sc_core::sc_module_name name, zt::ComponentFactory* topFactory)
    : sc_core::sc_module(name), viz::viz_evs_base(sc_core::sc_module::name(), topFactory) {
    offerScriptCores();
}

viz_evs_Tovo4_RD_Halvard::~viz_evs_Tovo4_RD_Halvard() {}

void viz_evs_Tovo4_RD_Halvard::before_end_of_elaboration() { viz::viz_evs_base::before_end_of_elaboration(); }

void viz_evs_Tovo4_RD_Halvard::end_of_elaboration() { viz::viz_evs_base::end_of_elaboration(); }

void viz_evs_Tovo4_RD_Halvard::start_of_simulation() { viz::viz_evs_base::start_of_simulation(); }

void viz_evs_Tovo4_RD_Halvard::end_of_simulation() { viz::viz_evs_base::end_of_simulation(); }

viz_evs_Tovo4_RD_Halvard_lumbra::viz_evs_Tovo4_RD_Halvard_lumbra(sc_core::sc_module_name name)
    : viz_evs_Tovo4_RD_Halvard(name) {}

viz_evs_Tovo4_RD_Halvard_lumbra::viz_evs_Tovo4_RD_Halvard_lumbra(sc_core::sc_module_name name,
                                                                 zt::ComponentFactory* topFactory)
    : viz_evs_Tovo4_RD_Halvard(name, topFactory) {}

viz_evs_Tovo4_RD_Halvard_lumbra::~viz_evs_Tovo4_RD_Halvard_lumbra() {}

void viz_evs_Tovo4_RD_Halvard_lumbra::before_end_of_elaboration() {
    viz_evs_Tovo4_RD_Halvard::before_end_of_elaboration();
    if (viz::viz_engine_phases().instantiation_failed())
        viz::setStartupState(viz::Ended);
}

void viz_evs_Tovo4_RD_Halvard_lumbra::start_of_simulation() {
    viz_evs_Tovo4_RD_Halvard::start_of_simulation();
    viz::setStartupState(viz::Started);
}

void viz_evs_Tovo4_RD_Halvard_lumbra::end_of_simulation() {
    viz_evs_Tovo4_RD_Halvard::end_of_simulation();
    viz::setStartupState(viz::Ended);
}

} // namespace Tovo4_RD_Halvard_NMS
