#include "framework/debug/SDovi.h"

#include "framework/debug/DoviBase.h"

namespace zt {

vuruvi::CAInterface* SDovi::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                            vuruvi::if_rev_t* actualRev) {
    return base_->ObtainInterface(ifName, minRev, actualRev);
}

#define ZT_SDOVI_FORWARD_B(...) __VA_ARGS__
#define ZT_SDOVI_FORWARD_S(...)
#define ZT_SDOVI_FORWARD_N(...)
#define ZT_SDOVI_FORWARD(R, name, params, args, unsupported, kind) \
    ZT_SDOVI_FORWARD_##kind(R SDovi::name params { return base_->name args; })
VURUVI_DOVI_OPERATIONS(ZT_SDOVI_FORWARD)
#undef ZT_SDOVI_FORWARD

vuruvi::DoviReturn_t SDovi::DoviExecStop() {
    base_->stop();
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t SDovi::DoviMemWrite(vuruvi::DoviAddrComplete_t start, uint32_t units, uint32_t unitSize,
                                         const void* data, uint32_t* written, bool sideEffects) {
    return base_->memoryWriteInSimThread(start, units, unitSize, data, written, sideEffects);
}

vuruvi::DoviReturn_t SDovi::DoviMemRead(vuruvi::DoviAddrComplete_t start, uint32_t units, uint32_t unitSize,
                                        void* data, uint32_t* read, bool sideEffects) {
    return base_->memoryReadInSimThread(start, units, unitSize, data, read, sideEffects);
}

vuruvi::DoviDisassembler* SDovi::DoviGetDisassembler() {
    return reinterpret_cast<vuruvi::DoviDisassembler*>(
        base_->ObtainInterface("vuruvi.SDoviDisassembler2", 0, nullptr));
}

} // namespace zt
