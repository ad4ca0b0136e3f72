#pragma once
// A bus slave made with a simulation context is a debug target of its own, "DEVudSlave". It has
// no registers or memory spaces; it carries the slave's trace sources, which hear the slave's
// trace points.

#include "framework/component/TraceField.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/BusSlave.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pv {

class BusSlave::BusSlave_Dovi : public zt::DoviBase, public BusSlaveDebugView {
public:
    using Bytes = zt::size_and_pointer<16>;

    class warning_uninitialized_data_read_t
        : public trace_source_t<void(uint64_t, uint8_t, uint64_t, uint64_t)> {
    public:
        warning_uninitialized_data_read_t();
    };
    class warning_unmonitored_exclusive_access_t : public trace_source_t<void(uint64_t, bool, uint32_t)> {
    public:
        warning_unmonitored_exclusive_access_t();
    };
    class atomic_slave_access_t
        : public trace_source_t<void(uint32_t, uint64_t, bool, uint32_t, uint32_t, Bytes, Bytes, Bytes, Bytes)> {
    public:
        atomic_slave_access_t();
    };
    class bus_slave_dmi_t : public trace_source_t<void(uint32_t, uint64_t, uint32_t, uint64_t)> {
    public:
        bus_slave_dmi_t();
    };

    BusSlave_Dovi(const std::string& instanceName, zt::SimulationContext* context);
    ~BusSlave_Dovi() override;

    // The slave's side of the set-up: the slave publishes this target under its name, then each
    // source gets its fields and becomes visible, in member order.
    void attachTo(BusSlave& slave);
    // The view every slave made with a context gets unless another factory is installed.
    static std::unique_ptr<BusSlaveDebugView> make(BusSlave& slave, zt::SimulationContext* context);

    void traceDmi(DmiOperation operation, uint64_t address, uint32_t size, uint64_t storage) override;
    void traceAtomicAccess(const AtomicAccessRecord& record) override;
    void traceUninitialisedRead(const UninitialisedReadRecord& record) override;
    void traceUnmonitoredExclusive(uint64_t address, bool nonSecure, uint32_t direction) override;

    // Declaration order is construction and set-up order; destruction runs the other way.
    warning_uninitialized_data_read_t uninitialisedRead;
    warning_unmonitored_exclusive_access_t unmonitoredExclusive;
    atomic_slave_access_t atomicAccess;
    bus_slave_dmi_t dmi;

private:
    BusSlave* slave_ = nullptr;
};

} // namespace pv
