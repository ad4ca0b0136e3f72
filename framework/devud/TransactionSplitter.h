#pragma once
// Cuts a multi-beat access into pieces that each lie in one naturally aligned block, rewriting
// the caller's payload in place per piece and restoring it at the end. Usage:
//   TransactionSplitter s(4096, address, payload, attributes);
//   while (!s.done) { issue payload at s.address; merge into s.status; s.next(); }
//   result = s.finish();

#include "framework/devud/Transaction.h"

#include <cstdint>

namespace pv {

class TransactionSplitter {
public:
    TransactionSplitter(uint32_t pieceSize, uint64_t address, TransactionPayload& payload,
                        const TransactionAttributes& attributes);
    void next();
    Tx_Result finish();

    uint64_t address;
    bool done = false;
    bool single = false;
    Tx_Result status = Tx_Result::None;

private:
    void refuse(Tx_Result result);

    uint32_t pieceSize_;
    TransactionPayload& payload_;
    uint32_t beatBytes_;
    uint32_t beatsSoFar_ = 0;
    AddressRange64 whole_;
    AddressRange64 piece_;
    uint8_t* savedData_;
    uint32_t savedBeatCount_;
    uint8_t* savedBeatResponses_;
    uint64_t savedTagOffset_;
};

} // namespace pv
