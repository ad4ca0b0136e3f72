#include "framework/debug/SDovi.h"

#include "framework/debug/DoviBase.h"

namespace zt {

vuruvi::CAInterface* SDovi::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                            vuruvi::if_rev_t* actualRev) {
    return base_->ObtainInterface(ifName, minRev, actualRev);
}

#define ZT_SDOVI_FORWARD(R, name, params, args, unsupported) \
    R SDovi::name params { return base_->name args; }
VURUVI_DOVI_OPERATIONS(ZT_SDOVI_FORWARD)
#undef ZT_SDOVI_FORWARD

} // namespace zt
