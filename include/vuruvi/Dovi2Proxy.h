#pragma once
// A debug interface that stands in front of another one. The library exports the proxy's
// constructors, assignment and destructor, so a host can wrap a debug target of its own. The
// proxy never owns its target.

#include "vuruvi/Dovi.h"

namespace vuruvi {

// Forwards every operation to the target.
class DoviForwarder : public Dovi {
public:
    explicit DoviForwarder(Dovi* target) : target_(target) {}
    DoviForwarder(const DoviForwarder&) = default;
    DoviForwarder& operator=(const DoviForwarder&) = default;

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
// The target may be null: nothing is called until an operation is.
class Dovi2Proxy : public DoviForwarder {
public:
    explicit Dovi2Proxy(Dovi* target);
    Dovi2Proxy(const Dovi2Proxy& other);
    Dovi2Proxy& operator=(const Dovi2Proxy& other);
    ~Dovi2Proxy() override;

    Dovi* target() const { return target_; }

    DoviReturn_t DoviGetCacheInfo(uint32_t spaceId, DoviCacheInfo_t* info) override;
};

} // namespace vuruvi
