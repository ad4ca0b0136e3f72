#include "framework/component/DebugAdaptorProxy.h"

#include "framework/component/ParameterFilter.h"

#include <algorithm>
#include <vector>

namespace vuruvi {

Dovi2Proxy::Dovi2Proxy(Dovi* target) : DoviForwarder(target) {}
Dovi2Proxy::Dovi2Proxy(const Dovi2Proxy& other) : DoviForwarder(other) {}
Dovi2Proxy& Dovi2Proxy::operator=(const Dovi2Proxy& other) {
    target_ = other.target_;
    return *this;
}
Dovi2Proxy::~Dovi2Proxy() = default;

// The one operation not passed on.
DoviReturn_t Dovi2Proxy::DoviGetCacheInfo(uint32_t, DoviCacheInfo_t*) { return DOVI_STATUS_CmdNotSupported; }

} // namespace vuruvi

vuruvi::DoviReturn_t DoviParameterProxy::DoviGetParameters(uint32_t startIndex, uint32_t desiredNumber,
                                                           uint32_t* actualNumber,
                                                           vuruvi::DoviParameterInfo_t* params) {
    vuruvi::DoviReturn_t result = target_->DoviGetParameters(startIndex, desiredNumber, actualNumber, params);
    if (result != vuruvi::DOVI_STATUS_OK || !filter_ || filter_->empty() || !actualNumber || !params)
        return result;
    std::vector<vuruvi::DoviParameterInfo_t> filtered;
    filter_->filterParameterInfos(params, *actualNumber, "", filtered);
    // Filtering only removes or rewrites definitions, so the caller's array has room.
    std::copy(filtered.begin(), filtered.end(), params);
    *actualNumber = static_cast<uint32_t>(filtered.size());
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviParameterProxy::DoviSetParameters(uint32_t count, vuruvi::DoviParameterValue_t* values,
                                                           vuruvi::DoviFactoryErrorMessage_t* error) {
    if (filter_ && values) {
        for (uint32_t i = 0; i < count; ++i)
            if (values[i].dataType == vuruvi::DOVI_PARAM_INT)
                filter_->clampValue(values[i]);
    }
    return target_->DoviSetParameters(count, values, error);
}
