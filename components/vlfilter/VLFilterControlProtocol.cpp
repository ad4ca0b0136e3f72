#include "components/vlfilter/VLFilterControlProtocol.h"

#include "framework/devud/BusMapper.h"

namespace VLFilter {

uint32_t checkAccess(VLFilterControlProtocol& control, int32_t action, pv::RemapRequest& request,
                     uint32_t refusedTarget) {
    // A peer that has not bound the filter's control has not enabled it.
    if (!control.isEnabled.isBound() || !control.isEnabled())
        return pv::PVBUSMAPPER_IGNORE;
    pv::TransactionAttributes& attributes = request.liveAttributes ? *request.liveAttributes : request.attributes;
    if (control.isSecureSlave.isBound() && control.isSecureSlave()) {
        attributes.attributes &= ~pv::TransactionAttributes::kNonSecure;
        return 0;
    }
    bool abort = false;
    if (control.checkPermission.isBound()) {
        if (control.checkPermission(&attributes, request.address & ~uint64_t(0xFFF), request.isRead, request, abort))
            return 0;
        if (action != kNoAction)
            return action == 0 || action == 2 ? refusedTarget : pv::PVBUSMAPPER_ABORT;
    }
    return abort ? pv::PVBUSMAPPER_ABORT : pv::PVBUSMAPPER_IGNORE;
}

} // namespace VLFilter
