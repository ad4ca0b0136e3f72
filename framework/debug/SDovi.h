#pragma once

#include "framework/debug/Dovi.h"

namespace zt {

class DoviBase;

// The reduced debug interface an adaptor base hands out: the queries the base answers are
// forwarded to it, stop and memory go through the base's simulation-thread paths, the rest
// is not supported.
class SDovi : public vuruvi::DoviAllUnsupported {
public:
    explicit SDovi(DoviBase* base) : base_(base) {}

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;

#define ZT_SDOVI_DECLARE_B(...) __VA_ARGS__
#define ZT_SDOVI_DECLARE_S(...) __VA_ARGS__
#define ZT_SDOVI_DECLARE_N(...)
#define ZT_SDOVI_DECLARE(R, name, params, args, unsupported, kind) ZT_SDOVI_DECLARE_##kind(R name params override;)
    VURUVI_DOVI_OPERATIONS(ZT_SDOVI_DECLARE)
#undef ZT_SDOVI_DECLARE
#undef ZT_SDOVI_DECLARE_B
#undef ZT_SDOVI_DECLARE_S
#undef ZT_SDOVI_DECLARE_N

private:
    DoviBase* base_;
};

} // namespace zt
