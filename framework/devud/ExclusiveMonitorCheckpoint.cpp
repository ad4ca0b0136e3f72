#include "framework/devud/ExclusiveMonitorCheckpoint.h"

namespace pv {

ExclusiveMonitorCheckpointInterface::ExclusiveMonitorCheckpointInterface(vuruvi::CAInterface* owner,
                                                                         ExclusiveMonitor::Impl& model)
    : cp::BaseCheckpoint(owner), model_(model) {}

void ExclusiveMonitorCheckpointInterface::serialize(cp::StreamInterface*, bool) {
    model_.serialize("impl", openStream("root"));
}

} // namespace pv
