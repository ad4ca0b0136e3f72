#pragma once
// Debug interfaces that stand in front of another one.

#include "vuruvi/Dovi.h"

class ParameterFilter;

namespace vuruvi {

// Forwards every operation to the target.
class DoviForwarder : public Dovi {
public:
    explicit DoviForwarder(Dovi* target) : target_(target) {}
    DoviForwarder(const DoviForwarder&) = default;

    CAInterface* ObtainInterface(const char* ifName, if_rev_t minRev, if_rev_t* actualRev) override {
        return target_->ObtainInterface(ifName, minRev, actualRev);
    }

#define VURUVI_DOVI_FORWARD(R, name, params, args, unsupported) \
    R name params override { return target_->name args; }
    VURUVI_DOVI_OPERATIONS(VURUVI_DOVI_FORWARD)
#undef VURUVI_DOVI_FORWARD

protected:
    Dovi* target_;
};

// Forwards every operation to the target, except the cache description, which it withholds.
class Dovi2Proxy : public DoviForwarder {
public:
    explicit Dovi2Proxy(Dovi* target) : DoviForwarder(target) {}
    Dovi2Proxy(const Dovi2Proxy&) = default;

    DoviReturn_t DoviGetCacheInfo(uint32_t spaceId, DoviCacheInfo_t* info) override;
};

} // namespace vuruvi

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
