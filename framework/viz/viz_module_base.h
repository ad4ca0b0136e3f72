#pragma once
// The exported module's share of SystemC's phase callbacks: each hook traces, then hands its
// phase to the simulation engine (connect, init, reset, end).

#include <memory>

namespace zt {
class ComponentFactory;
}

namespace viz {

class viz_evs_base;
class ExportedVirtualSubsystem;

// What the engine does in each phase; the engine registers itself as the one sink.
class viz_engine_phases_if {
public:
    virtual void connect(viz_evs_base* subsystem) = 0;
    virtual void init() = 0;
    virtual void reset(viz_evs_base* subsystem) = 0;
    virtual void end() = 0;
    // A subsystem failed to instantiate; the simulation will not start.
    virtual bool instantiation_failed() = 0;
    virtual ~viz_engine_phases_if();
};

void viz_set_engine_phases(viz_engine_phases_if* engine);
// The registered engine; without one the process ends with the engine accessor's message.
viz_engine_phases_if& viz_engine_phases();

class viz_module_base {
public:
    explicit viz_module_base(const char* name);
    viz_module_base(const viz_module_base&) = delete;
    viz_module_base& operator=(const viz_module_base&) = delete;
    ~viz_module_base();

    const char* module_name() const { return name_.get(); }
    void end_of_elaboration();
    void end_of_simulation();

private:
    std::unique_ptr<char[]> name_;
};

class viz_evs_base : public viz_module_base {
public:
    // Without a factory the module has no subsystem of its own.
    explicit viz_evs_base(const char* name);
    // Wraps the top component's factory in an exported virtual subsystem of the same name.
    viz_evs_base(const char* name, zt::ComponentFactory* factory);
    virtual ~viz_evs_base();

    void before_end_of_elaboration();
    void start_of_simulation();
    ExportedVirtualSubsystem* subsystem() const { return subsystem_.get(); }

private:
    std::unique_ptr<ExportedVirtualSubsystem> subsystem_;
};

} // namespace viz
