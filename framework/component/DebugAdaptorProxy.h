#pragma once
// Debug interfaces that stand in front of another one.

#include "vuruvi/Dovi2Proxy.h"

class ParameterFilter;

// Presents a child's parameters as its composite publishes them: listed through the child's
// filter, integer values clamped into the filter's ranges before they are set.
class DoviParameterProxy : public vuruvi::Dovi2Proxy {
public:
    DoviParameterProxy(vuruvi::Dovi* target, const ParameterFilter* filter) : Dovi2Proxy(target), filter_(filter) {}

    vuruvi::DoviReturn_t DoviGetParameters(uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber,
                                           vuruvi::DoviParameterInfo_t* params) override;
    vuruvi::DoviReturn_t DoviSetParameters(uint32_t count, vuruvi::DoviParameterValue_t* values,
                                           vuruvi::DoviFactoryErrorMessage_t* error) override;

private:
    const ParameterFilter* filter_;
};
