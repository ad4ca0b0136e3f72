#include "framework/registers/BusSlaveAccess.h"

#include "framework/component/Assert.h"

#include <cstring>

namespace zt {
namespace registers {

namespace {

constexpr uint8_t kUpToWords = kBytes1 | kBytes2 | kBytes4;

// The width, or -1 when the rule does not serve this access.
int32_t servedWidth(const pv::Transaction& tx, uint8_t sizes) {
    const int32_t w = tx.payload->width_log2;
    if (w < 0 || !DirectionRule{sizes, Alignment::ToSize}.accepts(tx.address, uint32_t(w)))
        return -1;
    return w;
}

bool nonSecure(const pv::Transaction& tx) {
    return tx.attributes && tx.attributes->has(pv::TransactionAttributes::kNonSecure);
}

} // namespace

BusSlaveAccess::BusSlaveAccess(const DeviceRegisters& registers, const BusSlaveAccessRule& rule)
    : registers_(registers), rule_(rule) {
    // The registers are 32 bits wide: a wider access has nothing to be served from.
    ZT_ASSERT(registers_.read && (rule_.readSizes & ~kUpToWords) == 0 && (rule_.writeSizes & ~kUpToWords) == 0);
}

pv::Tx_Result BusSlaveAccess::read(const pv::ReadTransaction& tx) const {
    if (servedWidth(tx, rule_.readSizes) < 0)
        return pv::Tx_Result::SLVERR;
    if (nonSecure(tx) && rule_.nonSecure == NonSecureAccess::Refused)
        return pv::Tx_Result::SLVERR;
    const bool hidden = nonSecure(tx) && rule_.nonSecure == NonSecureAccess::Ignored;
    const uint32_t value = hidden ? 0 : registers_.read(registers_.device, uint32_t(tx.address) & ~3u);
    tx.setReturnData32(value);
    return pv::Tx_Result::OK;
}

pv::Tx_Result BusSlaveAccess::write(const pv::WriteTransaction& tx) const {
    const int32_t w = servedWidth(tx, rule_.writeSizes);
    if (w < 0)
        return pv::Tx_Result::SLVERR;
    if (nonSecure(tx) && rule_.nonSecure != NonSecureAccess::Served)
        return rule_.nonSecure == NonSecureAccess::Refused ? pv::Tx_Result::SLVERR : pv::Tx_Result::OK;
    if (registers_.write) {
        uint32_t value = 0;
        std::memcpy(&value, tx.payload->data, size_t(1) << w);
        registers_.write(registers_.device, uint32_t(tx.address), value);
    }
    return pv::Tx_Result::OK;
}

void BusSlaveAccess::serve(pv::Device& port) {
    port.read.bind(this, [](void* self, pv::ReadTransaction tx) { return static_cast<BusSlaveAccess*>(self)->read(tx); });
    port.write.bind(this,
                    [](void* self, pv::WriteTransaction tx) { return static_cast<BusSlaveAccess*>(self)->write(tx); });
    forwardDebugAccesses(port);
}

void forwardDebugAccesses(pv::Device& port) {
    port.debugRead.bind(&port, [](void* p, pv::ReadTransaction tx) { return static_cast<pv::Device*>(p)->read(tx); });
    port.debugWrite.bind(&port,
                         [](void* p, pv::WriteTransaction tx) { return static_cast<pv::Device*>(p)->write(tx); });
}

} // namespace registers
} // namespace zt
