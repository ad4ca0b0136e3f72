#pragma once
// Saves and restores the reservations of an exclusive monitor model: stream "root" holds the
// object "impl" with the eviction cursor and every monitor.

#include "framework/component/BaseCheckpoint.h"
#include "framework/devud/ExclusiveMonitor.h"

namespace pv {

class ExclusiveMonitorCheckpointInterface : public cp::BaseCheckpoint {
public:
    // owner: the debug object of the component that owns the model.
    ExclusiveMonitorCheckpointInterface(vuruvi::CAInterface* owner, ExclusiveMonitor::Impl& model);

    void serialize(cp::StreamInterface* streams, bool restoring) override;

private:
    ExclusiveMonitor::Impl& model_;
};

} // namespace pv
