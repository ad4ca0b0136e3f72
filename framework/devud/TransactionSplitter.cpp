#include "framework/devud/TransactionSplitter.h"

#include <algorithm>

namespace pv {

TransactionSplitter::TransactionSplitter(uint32_t pieceSize, uint64_t address_, TransactionPayload& payload,
                                         const TransactionAttributes& attributes)
    : address(address_), pieceSize_(pieceSize), payload_(payload), beatBytes_(payload.beatSize()),
      savedData_(payload.data), savedBeatCount_(payload.beat_count),
      savedBeatResponses_(payload.beat_responses), savedTagOffset_(payload.tag_offset) {
    const uint32_t bytes = payload.beat_count * beatBytes_;
    whole_ = bytes == 0 || address + (bytes - 1) < address ? kEmptyRange : AddressRange64{address, address + (bytes - 1)};
    const uint64_t blockFirst = pieceSize ? address & ~uint64_t(pieceSize - 1) : 0;
    piece_ = pieceSize == 0 || blockFirst + (pieceSize - 1) < blockFirst ? kEmptyRange
                                                                          : AddressRange64{blockFirst, blockFirst + (pieceSize - 1)};
    if (whole_.empty() || (!piece_.empty() && whole_.first >= piece_.first && whole_.last <= piece_.last)) {
        single = true;
        return;
    }
    if (attributes.has(TransactionAttributes::kExclusive)) {
        refuse(Tx_Result::EXABORT);
        return;
    }
    if (beatBytes_ > pieceSize || whole_.first % beatBytes_ != 0) {
        refuse(Tx_Result::SLVERR);
        return;
    }
    // Split accesses never obtain direct memory access.
    payload.dmi_requested = 0;
    payload.notify_writes = 0;
    payload.dmi_read_pointer = nullptr;
    payload.dmi_write_pointer = nullptr;
    payload.dmi_range = kEmptyRange;
    payload.beat_count = static_cast<uint32_t>((piece_.last - address + 1) / beatBytes_);
    payload.beats_done = 0;
    beatsSoFar_ = payload.beat_count;
}

void TransactionSplitter::refuse(Tx_Result result) {
    status = result;
    payload_.beats_done = payload_.beat_count;
    if (payload_.beat_responses)
        std::fill_n(payload_.beat_responses, payload_.beat_count, responseByte(result));
    done = true;
}

void TransactionSplitter::next() {
    if (single || payload_.beat_count == 0 || whole_.last <= piece_.last) {
        done = true;
        return;
    }
    const uint64_t first = piece_.last + 1;
    const uint64_t last = std::min<uint64_t>(whole_.last, piece_.last + pieceSize_);
    piece_ = {first, last};
    address = first;
    const uint32_t beats = static_cast<uint32_t>((last - first + 1) / beatBytes_);
    payload_.beats_done = 0;
    payload_.beat_count = beats;
    payload_.beat_responses = savedBeatResponses_ ? savedBeatResponses_ + beatsSoFar_ : nullptr;
    payload_.data = savedData_ ? savedData_ + uint64_t(beatBytes_) * beatsSoFar_ : nullptr;
    payload_.tag_offset = savedTagOffset_ + (first - whole_.first);
    beatsSoFar_ += beats;
}

Tx_Result TransactionSplitter::finish() {
    payload_.data = savedData_;
    payload_.beat_count = savedBeatCount_;
    payload_.beat_responses = savedBeatResponses_;
    payload_.tag_offset = savedTagOffset_;
    payload_.beats_done = savedBeatCount_;
    return status;
}

} // namespace pv
