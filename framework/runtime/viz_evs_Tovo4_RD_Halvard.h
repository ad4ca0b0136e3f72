#pragma once
// The platform exported as one SystemC module. Its phase callbacks go to the export layer's
// subsystem base, which hands them to the engine; the variant the simulation thread builds
// also moves the start-up state.

#include "framework/viz/viz_module_base.h"

namespace zt {
class ComponentFactory;
}

#ifndef SC_INCLUDE_DYNAMIC_PROCESSES
#define SC_INCLUDE_DYNAMIC_PROCESSES
#endif
#include <systemc>

namespace Tovo4_RD_Halvard_NMS {

class viz_evs_Tovo4_RD_Halvard : public sc_core::sc_module, public viz::viz_evs_base {
public:
    explicit viz_evs_Tovo4_RD_Halvard(sc_core::sc_module_name name);
    // The platform whose top component the factory makes; the module releases the factory.
    viz_evs_Tovo4_RD_Halvard(sc_core::sc_module_name name, zt::ComponentFactory* topFactory);
    ~viz_evs_Tovo4_RD_Halvard() override;

    const char* kind() const override { return "viz_evs_Tovo4_RD_Halvard"; }

protected:
    void before_end_of_elaboration() override;
    void end_of_elaboration() override;
    void start_of_simulation() override;
    void end_of_simulation() override;
};

class viz_evs_Tovo4_RD_Halvard_lumbra : public viz_evs_Tovo4_RD_Halvard {
public:
    explicit viz_evs_Tovo4_RD_Halvard_lumbra(sc_core::sc_module_name name);
    viz_evs_Tovo4_RD_Halvard_lumbra(sc_core::sc_module_name name, zt::ComponentFactory* topFactory);
    ~viz_evs_Tovo4_RD_Halvard_lumbra() override;

    const char* kind() const override { return "viz_evs_Tovo4_RD_Halvard_lumbra"; }

protected:
    void before_end_of_elaboration() override;
    void start_of_simulation() override;
    void end_of_simulation() override;
};

} // namespace Tovo4_RD_Halvard_NMS
