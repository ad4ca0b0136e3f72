#include "framework/devud/RandomContextTransactionGenerator.h"

#include "framework/devud/BusMaster.h"
#include "framework/devud/TransactionSplitter.h"

#include <cstring>

namespace pv {

RandomContextTransactionGeneratorImpl::RandomContextTransactionGeneratorImpl(BusMaster& owner)
    : owner_(owner), busMaster_(owner.channels()), fastClient_(owner.channels()) {}

uint8_t* RandomContextTransactionGeneratorImpl::PlatformClient::getPlatformDMI(uint64_t base, uint64_t size,
                                                                               uint64_t* granted) {
    TransactionAttributes attributes;
    attributes.attributes = TransactionAttributes::kNonSecure;
    return platformMemoryThrough(bus_, attributes, base, size, granted);
}

RandomContextTransactionGeneratorImpl::~RandomContextTransactionGeneratorImpl() { owner_.forget(this); }

void RandomContextTransactionGeneratorImpl::setBusMasterObserver(BusMasterObserver* observer) {
    busMaster_.setBusMasterObserver(observer);
}

void RandomContextTransactionGeneratorImpl::reportBusDeadlock(bool m, bool i, bool s) {
    owner_.reportBusDeadlock(m, i, s);
}

// Plain data accesses to memory the store serves bypass the bus; anything that needs the
// bus's answer (exclusives, extensions, tags, grants) takes the channel path.
template <class A>
bool RandomContextTransactionGeneratorImpl::fastAccess(FastRAM::BusMaster& store,
                                                       const TransactionAttributes& attributes, uint64_t address,
                                                       const RandomContextRequest& context) {
    if (context.extension || context.tag_buffer || context.dmi || !context.data || context.width_log2 < 0 ||
        attributes.has(TransactionAttributes::kExclusive))
        return false;
    const uint64_t bytes = (uint64_t(1) << context.width_log2) * context.beat_count;
    // Page holders are told page by page: an access across a page goes to the bus instead.
    const bool crossesPage = (address >> FastRAM::kPageBits) != ((address + bytes - 1) >> FastRAM::kPageBits);
    if (bytes == 0 || crossesPage || !store.covers(address, bytes))
        return false;
    const uint64_t offset = address & (FastRAM::kSlabSize - 1);
    if constexpr (A::isRead) {
        FastRAM::Slab* slab = store.getSlab(address, &fastClient_);
        if (!slab)
            return false;
        std::memcpy(context.data, slab->memory + offset, bytes);
    } else {
        const bool cleared = store.globalMonitor.clearOnStore(1, address, bytes);
        FastRAM::Slab* slab = store.getSlab(address, &fastClient_);
        if (!slab)
            return false;
        slab->invalidatePageHolders(address & ~(FastRAM::kPageSize - 1),
                                    uint32_t(offset >> FastRAM::kPageBits), nullptr, false);
        std::memcpy(slab->memory + offset, context.data, bytes);
        if (cleared)
            slab->notifyExclusiveHolders(address);
    }
    if (context.beat_responses)
        std::memset(context.beat_responses, responseByte(Tx_Result::OK), context.beat_count);
    return true;
}

template <class A>
Tx_Result RandomContextTransactionGeneratorImpl::access(const TransactionAttributes& attributes, ACERequest& ace,
                                                        uint64_t address, RandomContextRequest& context) {
    if (FastRAM::BusMaster* store = owner_.fastRAM()) {
        if (fastAccess<A>(*store, attributes, address, context)) {
            context.dmi_allowed = false;
            return Tx_Result::OK;
        }
    }
    TransactionPayload payload;
    static_cast<ACERequest&>(payload) = ace;
    payload.width_log2 = context.width_log2;
    payload.beat_count = context.beat_count;
    payload.beat_responses = context.beat_responses;
    payload.latency = context.latency;
    payload.extension = context.extension;
    payload.data = context.data;
    if (context.tag_buffer) {
        payload.tag_buffer = context.tag_buffer;
        payload.tag_offset = context.tag_offset;
    }
    if (context.dmi) {
        payload.dmi_requested = 1;
        payload.notify_writes = context.dmi_flags & 1;
    }
    const uint32_t bytes = payload.beatSize() * payload.beat_count;
    const bool crosses = bytes != 0 && (address >> 12) != ((address + bytes - 1) >> 12);
    Tx_Result status;
    if (crosses) {
        TransactionSplitter splitter(4096, address, payload, attributes);
        while (!splitter.done) {
            const Tx_Result piece = busMaster_.checked<A>(splitter.address, payload, attributes).first;
            if (static_cast<uint32_t>(piece) > static_cast<uint32_t>(splitter.status))
                splitter.status = piece;
            splitter.next();
        }
        status = splitter.finish();
    } else {
        status = busMaster_.checked<A>(address, payload, attributes).first;
    }
    ace = static_cast<ACERequest&>(payload);
    context.latency = payload.latency;
    context.dmi_allowed = A::isRead ? payload.dmi_read_granted : payload.dmi_write_granted;
    if (context.dmi)
        fillDmiDescriptor(payload, status, A::isRead, context.dmi);
    if (context.tag_buffer && context.tag_view_out) {
        MetaData::TagBufferView view = payload.tag_view;
        if (view.usable()) {
            const AddressRange64 range = payload.dmi_range.empty() ? AddressRange64{view.first, view.last}
                                                                   : intersect(payload.dmi_range, {view.first, view.last});
            if (range.empty()) {
                view.first = 1;
                view.last = 0;
            } else {
                view.tags += (range.first >> 4) - (view.first >> 4);
                view.first = range.first;
                view.last = range.last;
            }
        }
        *context.tag_view_out = view;
    }
    return status;
}

Tx_Result RandomContextTransactionGeneratorImpl::read(Tx_Result* status, const TransactionAttributes& attributes,
                                                      ACERequest& ace, uint64_t address, RandomContextRequest& context) {
    return *status = access<AccessRead>(attributes, ace, address, context);
}

Tx_Result RandomContextTransactionGeneratorImpl::readWithHint(Tx_Result* status, const TransactionAttributes& attributes,
                                                              ACERequest& ace, uint64_t address,
                                                              RandomContextRequest& context, bool* dmiAllowed) {
    read(status, attributes, ace, address, context);
    if (dmiAllowed)
        *dmiAllowed = context.dmi_allowed;
    return *status;
}

Tx_Result RandomContextTransactionGeneratorImpl::write(Tx_Result* status, const TransactionAttributes& attributes,
                                                       ACERequest& ace, uint64_t address,
                                                       RandomContextRequest& context) {
    return *status = access<AccessWrite>(attributes, ace, address, context);
}

Tx_Result RandomContextTransactionGeneratorImpl::writeWithHint(Tx_Result* status,
                                                               const TransactionAttributes& attributes,
                                                               ACERequest& ace, uint64_t address,
                                                               const RandomContextRequest& context, bool* dmiAllowed) {
    RandomContextRequest copy = context;
    write(status, attributes, ace, address, copy);
    if (dmiAllowed)
        *dmiAllowed = copy.dmi_allowed;
    return *status;
}

bool RandomContextTransactionGeneratorImpl::extensionAccess(uint32_t extensionSize, FarAtomicRequest* request,
                                                            const TransactionAttributes& attributes, uint64_t address,
                                                            uint8_t* tagBuffer, uint64_t tagOffset) {
    return busMaster_.extensionAccess(extensionSize, request, attributes, address, tagBuffer,
                                      tagBuffer ? tagOffset : 0, nullptr);
}

Tx_Result RandomContextTransactionGeneratorImpl::readPayload(Tx_Result* status, const TransactionAttributes& attributes,
                                                             uint64_t address, TransactionPayload& payload) {
    return *status = busMaster_.checked<AccessRead>(address, payload, attributes).first;
}

Tx_Result RandomContextTransactionGeneratorImpl::writePayload(Tx_Result* status,
                                                              const TransactionAttributes& attributes, uint64_t address,
                                                              TransactionPayload& payload) {
    return *status = busMaster_.checked<AccessWrite>(address, payload, attributes).first;
}

bool RandomContextTransactionGeneratorImpl::requestDMIWithExtension(bool isRead, const TransactionAttributes& attributes, ACERequest& ace,
                                   uint64_t address, DMIDescriptor* descriptor, UserPayloadBase* extension) {
    return requestDmiThrough(busMaster_, isRead, attributes, ace, address, descriptor, extension);
}

} // namespace pv
