#pragma once
// One Ethernet frame as it passes between a device and the host bridge: a view, valid only
// during the call that passes it; a receiver that keeps the bytes copies them.

#include <cstdint>

struct EthernetFrame {
    EthernetFrame(uint8_t* bytes, int32_t length)
        : data(bytes), size(length), dstMac(bytes), srcMac(bytes + 6), etherType(bytes + 12),
          crc(bytes + length - 4) {}

    uint8_t* data;
    int32_t size;
    uint8_t* dstMac;
    uint8_t* srcMac;
    uint8_t* etherType;
    // The last four bytes; meaningful only for frames of at least four bytes.
    uint8_t* crc;
};
