#pragma once
// The filter's side of the filter control protocol: the filter asks the peer (typically a
// memory controller with region registers) whether it is enabled, whether its slave is
// secure-only and whether an access is permitted; the peer configures what a refusal does.

#include "framework/component/Port.h"
#include "framework/component/Connector.h"
#include "framework/devud/Remap.h"
#include "framework/devud/Transaction.h"

#include <cstdint>

namespace VLFilter {

// Both ends of a link hold the same connectors: the peer binds the three questions, the filter
// binds setConfig.
class VLFilterControlProtocol : public zt::Port {
public:
    // attributes, page address (low 12 bits clear), read flag, the request, abort flag (out).
    zt::SlaveConnector<bool(const pv::TransactionAttributes*, uint64_t, bool, pv::RemapRequest&, bool&)>
        checkPermission{this, "checkPermission"};
    zt::SlaveConnector<bool()> isEnabled{this, "isEnabled"};
    zt::SlaveConnector<bool()> isSecureSlave{this, "isSecureSlave"};
    zt::MasterConnector<void(bool, bool, uint32_t)> setConfig{this, "setConfig"};
};

// What a refused access becomes, from the peer's setConfig: -1 (0xFFFFFFFF) leaves it to the
// peer's abort flag, 0 or 2 answers it as read-as-zero, write-ignored, anything else aborts.
constexpr int32_t kNoAction = -1;

// The decision for one remap request. Every value of the call lives in this frame: the peer may
// suspend the calling thread inside checkPermission, and another access may be checked meanwhile.
// refusedTarget: the decision that answers as read-as-zero, write-ignored.
uint32_t checkAccess(VLFilterControlProtocol& control, int32_t action, pv::RemapRequest& request,
                     uint32_t refusedTarget);

} // namespace VLFilter
