#include "framework/devud/SingleValueSlave.h"

#include "framework/devud/FarAtomic.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace pv {
namespace {

constexpr uint64_t kPageSize = 4096;

Tx_Result responseOf(uint32_t code) {
    switch (code) {
    case 0: return Tx_Result::OK;
    case 1: return Tx_Result::SLVERR;
    case 2: return Tx_Result::DECERR;
    default: return Tx_Result::None;
    }
}

Tx_Result errorOf(uint32_t code) { return code == 2 ? Tx_Result::DECERR : Tx_Result::SLVERR; }

template <class Tx, bool IsRead>
Tx_Result servePlain(void* self, Tx tx) {
    return static_cast<SingleValueSlave*>(self)->serve(tx.address, *tx.payload,
                                                       tx.attributes ? *tx.attributes : TransactionAttributes(), IsRead);
}

} // namespace

SingleValueSlave::SingleValueSlave(const Config& config)
    : readResponse_(config.readResponse), writeResponse_(config.writeResponse), dmiAllowed_(config.dmiAllowed) {
    void* p = mmap(nullptr, kPageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    page_ = static_cast<uint8_t*>(p);
    if (!config.contents.empty())
        for (uint64_t at = 0; at < kPageSize; at += config.contents.size())
            std::memcpy(page_ + at, config.contents.data(), std::min<uint64_t>(config.contents.size(), kPageSize - at));
    // Masters may be handed the page as a direct pointer; they must not write through it.
    mprotect(page_, kPageSize, PROT_READ);

    read.bind(this, &servePlain<ReadTransaction, true>);
    debugRead.bind(this, &servePlain<ReadTransaction, true>);
    write.bind(this, &servePlain<WriteTransaction, false>);
    debugWrite.bind(this, &servePlain<WriteTransaction, false>);
    doReadAccess.bind(this, [](void* self, DownstreamRequest<AccessRead>* r) {
        return static_cast<SingleValueSlave*>(self)->access(r);
    });
    doWriteAccess.bind(this, [](void* self, DownstreamRequest<AccessWrite>* r) {
        return static_cast<SingleValueSlave*>(self)->access(r);
    });
}

SingleValueSlave::~SingleValueSlave() { munmap(page_, kPageSize); }

template <class A>
Tx_Result SingleValueSlave::access(DownstreamRequest<A>* request) {
    const uint64_t page = request->address & ~(kPageSize - 1);
    request->channel->narrow({{page, page + kPageSize - 1}, page});
    return request->terminate(this);
}

Tx_Result SingleValueSlave::handle(DownstreamRequest<AccessRead>& request) {
    return serve(request.address, *request.payload, request.channel->attributes(), true);
}

Tx_Result SingleValueSlave::handle(DownstreamRequest<AccessWrite>& request) {
    return serve(request.address, *request.payload, request.channel->attributes(), false);
}

Tx_Result SingleValueSlave::serve(uint64_t address, TransactionPayload& payload, const TransactionAttributes& attributes,
                                  bool isRead) {
    const uint64_t offset = address & (kPageSize - 1);
    Tx_Result status = Tx_Result::WONT_PREFETCH;
    switch (attributes.extensionKind()) {
    case ExtNone: {
        if (payload.beat_count == 0 && !dmiAllowed_)
            break;
        if (isRead && payload.beat_count != 0 && !ACE::carriesNoData(payload.operation) &&
            !attributes.has(TransactionAttributes::kCacheMaintenance))
            std::memcpy(payload.data, page_ + offset, uint64_t(payload.beat_count) * payload.beatSize());
        status = responseOf(isRead ? readResponse_ : writeResponse_);
        const bool offered = readResponse_ == 0 && !attributes.has(TransactionAttributes::kExclusive) &&
                             !attributes.has(TransactionAttributes::kCacheMaintenance);
        if (!dmiAllowed_)
            break;
        if (payload.dmi_requested) {
            const AddressRange64 range{address & ~(kPageSize - 1), (address & ~(kPageSize - 1)) + kPageSize - 1};
            payload.dmi_read_pointer = offered ? page_ : nullptr;
            payload.dmi_range = range;
            payload.dmi_read_granted = offered;
            payload.dmi_write_pointer = nullptr;
            payload.dmi_write_granted = 0;
        } else if (offered) {
            payload.dmi_read_granted = 1;
        }
        if (isRead || !offered)
            payload.dmi_hint = 1;
        break;
    }
    case ExtFarAtomic: {
        FarAtomicRequest* atomic = payload.extension ? payload.extension->farAtomicRequest() : nullptr;
        if (!atomic)
            break;
        atomic->serviced = 1;
        if (readResponse_ != 0) {
            atomic->setStatus(errorOf(readResponse_));
        } else if (writeResponse_ != 0) {
            atomic->setStatus(errorOf(writeResponse_));
        } else {
            atomic->setStatus(Tx_Result::OK);
            if (atomic->returns_prior) {
                std::memcpy(atomic->prior, page_ + offset, std::min<size_t>(atomic->size, sizeof(atomic->prior)));
                atomic->prior_valid = 1;
            }
        }
        break;
    }
    default:
        // Accelerator atomics carry a record of their own that this bus does not define.
        break;
    }
    payload.beats_done = payload.beat_count;
    if (payload.beat_responses)
        std::fill_n(payload.beat_responses, payload.beat_count, responseByte(status));
    payload.read_latency = 0;
    payload.write_latency = 0;
    return status;
}

void createSingleValueSlave(const SingleValueSlave::Config& config, std::unique_ptr<SingleValueSlave>& out) {
    out = std::make_unique<SingleValueSlave>(config);
}

} // namespace pv
