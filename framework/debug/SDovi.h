#pragma once

#include "vuruvi/Dovi.h"

namespace zt {

class DoviBase;

// The adaptor's debug interface as a separate object ("vuruvi.SDovi2"): every operation goes
// to the adaptor.
class SDovi : public vuruvi::Dovi {
public:
    explicit SDovi(DoviBase* base) : base_(base) {}

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
#define ZT_SDOVI_DECLARE(R, name, params, args, unsupported) R name params override;
    VURUVI_DOVI_OPERATIONS(ZT_SDOVI_DECLARE)
#undef ZT_SDOVI_DECLARE

private:
    DoviBase* base_;
};

} // namespace zt
