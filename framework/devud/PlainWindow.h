#pragma once
// A window of host bytes from which an endpoint serves the common access. A route whose first
// handler publishes one performs that access itself, inline: no handler runs, so nothing can
// revoke or reset the route meanwhile.

#include "framework/devud/Transaction.h"

#include <cstdint>
#include <cstring>

namespace pv {

struct PlainWindow {
    // The 4 KiB behind the window, null while every access must take the endpoint's general
    // path. Its owner updates it at every change of what lies behind the window.
    uint8_t* storage = nullptr;
    // The operations a beat may be served with, by the attributes' domain field and the beat's
    // width (log2); kept by the owner of the table.
    const uint32_t (*operations)[4] = nullptr;

    // One aligned beat of plain data, at most 8 bytes (so never past the window's end), with no
    // grant asked. False, with the payload untouched, for anything else.
    template <bool isRead>
    bool serve(uint64_t address, TransactionPayload& p, const TransactionAttributes& attributes) const {
        uint8_t* const bytes = storage;
        const uint32_t a = attributes.attributes;
        const uint32_t width = static_cast<uint32_t>(p.width_log2); // no width: out of range
        const uint32_t operation = p.operation;
        if (!bytes ||
            ((p.beat_count ^ 1) | p.dmi_requested |
             (a & (TransactionAttributes::kExclusive | TransactionAttributes::kDebug)) |
             static_cast<uint32_t>(attributes.user >> 32 & 0xF)) != 0 ||
            p.extension || width > 3 || operation > 31 ||
            !((operations[(a >> TransactionAttributes::kDomainShift) & 3][width] >> operation) & 1))
            return false;
        uint8_t* const at = bytes + ((address & 0xFFF) >> width << width);
        uint8_t* const to = isRead ? p.data : at;
        const uint8_t* const from = isRead ? at : p.data;
        switch (width) {
        case 0: *to = *from; break;
        case 1: std::memcpy(to, from, 2); break;
        case 2: std::memcpy(to, from, 4); break;
        default: std::memcpy(to, from, 8); break;
        }
        if (isRead)
            p.dmi_read_granted = 1;
        else
            p.dmi_write_granted = 1;
        p.beats_done = 1;
        return true;
    }
};

} // namespace pv
