#include "framework/devud/LegacyTransactionGenerator.h"

#include "framework/devud/BusMaster.h"
#include "framework/devud/FarAtomic.h"

#include <algorithm>

namespace pv {
namespace {
constexpr uint64_t kScratchBytes = 16;

// Keeps the tag view only for the other direction's grant, when one is held.
inline void dropTagView(TransactionPayload& p, uint64_t keep, const void* otherGrant) {
    if (!p.tag_view.kind && !p.tag_view.tags)
        return;
    p.tag_view.kind &= keep;
    if (!otherGrant || !p.dmi_requested || p.dmi_range.empty())
        p.tag_view = MetaData::TagBufferView{nullptr, 1, 0, 0};
}
} // namespace

TransactionGeneratorImpl::TransactionGeneratorImpl(BusMaster& owner) : owner_(owner), busMaster_(owner.channels()) {
    readChannel_.attributes = attributes_;
    writeChannel_.attributes = attributes_;
}

TransactionGeneratorImpl::~TransactionGeneratorImpl() {
    owner_.forget(this);
    writeChannel_.detach();
    readChannel_.detach();
}

void TransactionGeneratorImpl::synchronise() {
    if (!sameAttributes(readChannel_.attributes, attributes_)) {
        readChannel_.detach();
        readChannel_.attributes = attributes_;
    }
    if (!sameAttributes(writeChannel_.attributes, attributes_)) {
        writeChannel_.detach();
        writeChannel_.attributes = attributes_;
    }
}

void TransactionGeneratorImpl::setBit(uint32_t bit, bool on) {
    attributes_.attributes = on ? attributes_.attributes | bit : attributes_.attributes & ~bit;
    synchronise();
}

void TransactionGeneratorImpl::setPhysicalAddressSpace(PASpace_t space) {
    uint32_t& a = attributes_.attributes;
    a = (space & 1) ? a | TransactionAttributes::kNonSecure : a & ~uint32_t(TransactionAttributes::kNonSecure);
    a = (space & 2) ? a | TransactionAttributes::kNSE : a & ~uint32_t(TransactionAttributes::kNSE);
    synchronise();
}

void TransactionGeneratorImpl::setTransactionAttributes(const TransactionAttributes& attributes) {
    attributes_ = attributes;
    synchronise();
}

void TransactionGeneratorImpl::setUserFlags(uint32_t flags) {
    attributes_.user = (attributes_.user & ~uint64_t(0xFFFFFFFF)) | flags;
    synchronise();
}

void TransactionGeneratorImpl::setMasterID(uint32_t id) {
    attributes_.master_id = id;
    synchronise();
}

void TransactionGeneratorImpl::setBusMasterObserver(BusMasterObserver* observer) {
    busMaster_.setBusMasterObserver(observer);
}

void TransactionGeneratorImpl::reportBusDeadlock(bool m, bool i, bool s) { owner_.reportBusDeadlock(m, i, s); }

template <class A>
bool TransactionGeneratorImpl::access(StoredChannel<A>& stored, uint64_t address, int32_t width, uint8_t* buffer,
                                      bool debug, uint8_t* beatResponses) {
    TransactionPayload& p = payload_;
    p.width_log2 = width;
    p.data = buffer;
    p.beats_done = 0;
    p.beat_responses = beatResponses;
    // The page bound holds for every access, whether or not a channel is stored. A plain access
    // ends with no grant of either direction, as the general one does without a request for one.
    if (attributes_.has(TransactionAttributes::kDebug) == debug && ChannelBusMaster::withinPage(address, p) &&
        stored.plainAccess(address, p))
        return true;
    return generalAccess(stored, address, debug);
}

template <class A>
void TransactionGeneratorImpl::dropGrant() {
    TransactionPayload& p = payload_;
    // The other direction's grant is kept: its tag view stays with it.
    if constexpr (A::isRead) {
        p.dmi_read_pointer = nullptr;
        p.dmi_read_granted = 0;
        dropTagView(p, 0xAAAAAAAAAAAAAAAAULL, p.dmi_write_pointer);
    } else {
        p.dmi_write_pointer = nullptr;
        p.dmi_write_granted = 0;
        dropTagView(p, 0x5555555555555555ULL, p.dmi_read_pointer);
    }
}

template <class A>
bool TransactionGeneratorImpl::generalAccess(StoredChannel<A>& stored, uint64_t address, bool debug) {
    setDebug(debug);
    dropGrant<A>();
    if (!ChannelBusMaster::fitsPage(address, payload_))
        return false;
    if (!stored.covers(address))
        return routeAfresh(stored, address);
    Channel<A>* channel = stored.channel;
    auto request = DownstreamRequest<A>::fromOwner(channel, address, &payload_);
    return channel->access(request, false) == Tx_Result::OK;
}

template <class A>
bool TransactionGeneratorImpl::routeAfresh(StoredChannel<A>& stored, uint64_t address) {
    stored.detach();
    const auto result = busMaster_.cached<A>(address, payload_, stored.attributes);
    if (result.second)
        stored.hold(result.second);
    return result.first == Tx_Result::OK;
}

bool TransactionGeneratorImpl::read(uint64_t address, int32_t width, void* buffer, bool debug, uint8_t* beatResponses) {
    return access(readChannel_, address, width, static_cast<uint8_t*>(buffer), debug, beatResponses);
}

bool TransactionGeneratorImpl::write(uint64_t address, int32_t width, const void* buffer, bool debug,
                                     uint8_t* beatResponses) {
    return access(writeChannel_, address, width, static_cast<uint8_t*>(const_cast<void*>(buffer)), debug,
                  beatResponses);
}

bool TransactionGeneratorImpl::readBurst(uint64_t address, void* buffer, int32_t width, uint32_t beats, bool debug,
                                         uint8_t* beatResponses) {
    payload_.beat_count = beats;
    payload_.beats_done = 0;
    const bool ok = read(address, width, buffer, debug, beatResponses);
    payload_.beat_count = 1;
    return ok;
}

bool TransactionGeneratorImpl::writeBurst(uint64_t address, const void* buffer, int32_t width, uint32_t beats,
                                          bool debug, uint8_t* beatResponses) {
    payload_.beat_count = beats;
    payload_.beats_done = 0;
    const bool ok = write(address, width, buffer, debug, beatResponses);
    payload_.beat_count = 1;
    return ok;
}

bool TransactionGeneratorImpl::readWithTags(uint64_t address, int32_t width, void* buffer, uint8_t* beatResponses,
                                            uint8_t* tagBuffer) {
    setDebug(false);
    uint8_t scratch[kScratchBytes];
    if (!buffer) {
        // Without a buffer the data lands in the scratch area, which must hold all of it.
        const uint64_t bytes = width < 0 ? 0 : uint64_t(payload_.beat_count) << width;
        if (bytes > kScratchBytes) {
            if (beatResponses)
                std::fill_n(beatResponses, payload_.beat_count, responseByte(Tx_Result::SLVERR));
            return false;
        }
        buffer = scratch;
    }
    return withTags(tagBuffer, [&] { return read(address, width, buffer, false, beatResponses); });
}

bool TransactionGeneratorImpl::writeWithTags(uint64_t address, int32_t width, const void* buffer,
                                             uint8_t* beatResponses, uint8_t* tagBuffer) {
    setDebug(false);
    if (buffer)
        return withTags(tagBuffer, [&] { return write(address, width, buffer, false, beatResponses); });
    if (!tagBuffer)
        return false;
    const uint8_t zero = 0;
    FarAtomicRequest request(far_atomic::atomic_metadata_op, false, false, &zero, 1);
    TransactionAttributes attributes = attributes_;
    attributes.attributes &= ~uint32_t(TransactionAttributes::kNonAddressRouted);
    attributes.user = (attributes.user & ~(uint64_t(0xF) << 32)) | (uint64_t(ExtFarAtomic) << 32);
    busMaster_.extensionAccess(64, &request, attributes, address, tagBuffer, 0, &busMaster_.extensionLatency());
    return request.serviced != 0;
}

bool TransactionGeneratorImpl::requestDMIWithExtension(bool isRead, const TransactionAttributes& attributes, ACERequest& ace,
                                   uint64_t address, DMIDescriptor* descriptor, UserPayloadBase* extension) {
    return requestDmiThrough(busMaster_, isRead, attributes, ace, address, descriptor, extension);
}

} // namespace pv
