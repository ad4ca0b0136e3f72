#include "framework/devud/SlaveMemoryCheckpoint.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <stdexcept>

DEVudSlaveMemoryCP::DEVudSlaveMemoryCP(vuruvi::CAInterface* owner, pv::BusSlaveControl* control)
    : cp::BaseCheckpoint(owner), control_(control) {}

void DEVudSlaveMemoryCP::serialize(cp::StreamInterface* streams, bool restoring) {
    pv::BusSlaveControl& slave = *control_;
    const uint32_t iterator = slave.getRegionIterHandle();
    cp::SerializationInterface* root = openStream("root");
    const int32_t data = streams->open("data", restoring ? cp::StreamInterface::kRead : cp::StreamInterface::kWrite);
    struct Cleanup {
        cp::StreamInterface* streams;
        int32_t data;
        pv::BusSlaveControl& slave;
        uint32_t iterator;
        ~Cleanup() {
            if (data >= 0)
                streams->close(data);
            slave.closeRegionIterHandle(iterator);
        }
    } cleanup{streams, data, slave, iterator};
    if (data < 0)
        throw std::runtime_error("Couldn't open data stream");

    // Host storage is contiguous only block by block, so each region moves in pieces. Addresses
    // are inclusive: the top block's end, one past the last byte, would wrap to 0.
    const auto movePieces = [&](uint64_t first, uint64_t last) {
        for (uint64_t a = first;;) {
            uint64_t limit = 0;
            void* host = restoring ? static_cast<void*>(slave.getWriteStorage(a, &limit))
                                   : const_cast<uint8_t*>(slave.getReadStorage(a, &limit));
            const uint64_t pieceLast = std::min(limit - 1, last);
            if (!host || pieceLast < a)
                throw std::runtime_error("Slave storage not available for checkpoint");
            const uint64_t length = pieceLast - a + 1;
            const bool moved =
                restoring ? streams->readAll(data, host, length) : streams->writeAll(data, host, length);
            if (!moved)
                throw std::runtime_error(restoring ? "Couldn't read from data stream\n" : "Couldn't write to data stream");
            if (pieceLast == last)
                return;
            a = pieceLast + 1;
        }
    };

    uint64_t count = 0;
    root->start_array("regions", &count);
    if (!restoring) {
        pv::DEVudSlaveRegionInfo region;
        while (slave.getNextRegionInfo(iterator, &region)) {
            uint64_t base = region.first;
            uint64_t size = region.end - region.first;  // right when end wrapped to 0
            root->start_object(nullptr);
            root->field("base", &base);
            root->field("size", &size);
            root->end_object(nullptr);
            if (size != 0)
                movePieces(base, base + (size - 1));
        }
    } else {
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t base = 0, size = 0;
            root->start_object(nullptr);
            root->field("base", &base);
            root->field("size", &size);
            root->end_object(nullptr);
            // The file is outside input: a region must not wrap past the top of the space.
            if (size != 0 && base + (size - 1) < base) {
                char text[128];
                std::snprintf(text, sizeof text, "Invalid region in checkpoint: base 0x%" PRIx64 " size 0x%" PRIx64,
                              base, size);
                throw std::runtime_error(text);
            }
            if (size != 0)
                movePieces(base, base + (size - 1));
        }
    }
    root->end_array("regions");
}
