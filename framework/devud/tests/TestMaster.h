#pragma once
// A bus master for tests and benchmarks: keeps one channel per direction the way bus masters
// do, routes the first access down its port, performs later accesses in the channel's range
// through the channel, and keeps the direct-memory grants it is given until told they are void.

#include "framework/devud/BusPorts.h"
#include "framework/devud/Channel.h"
#include "framework/devud/FarAtomic.h"

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace pv {
namespace testing {

template <class A>
class Route : public Channel<A>::Handler, public BusMasterObserver {
public:
    explicit Route(Bus& port) : port_(port) {}
    ~Route() override { drop(); }

    Tx_Result access(uint64_t address, TransactionPayload& payload, const TransactionAttributes& attributes) {
        if (!channel_ || !covers(address) || !same(channel_->attributes(), attributes)) {
            drop();
            channel_ = new Channel<A>();
            channel_->reopen(attributes, this);
            channel_->addBusMasterObserver(this);
        }
        Tx_Result result;
        {
            DownstreamRequest<A> request(channel_, channel_->toDownstream(address), &payload);
            result = channel_->access(request, false);
        }
        if (channel_->chainState() == Channel<A>::Fixed)
            drop();
        if (payload.dmi_requested && (payload.dmi_read_pointer || payload.dmi_write_pointer)) {
            dmiRange = payload.dmi_range;
            dmiRead = payload.dmi_read_pointer;
            dmiWrite = payload.dmi_write_pointer;
        }
        return result;
    }

    // The default handler: the request leaves through the port.
    Tx_Result handle(DownstreamRequest<A>& request) override {
        if constexpr (A::isRead)
            return port_.doReadAccess(&request);
        else
            return port_.doWriteAccess(&request);
    }
    void invalidateRange(AddressRange64 range) override {
        invalidated.push_back(range);
        if (!intersect(range, dmiRange).empty()) {
            dmiRange = kEmptyRange;
            dmiRead = nullptr;
            dmiWrite = nullptr;
        }
    }
    void resetOccurred(bool m, bool i, bool s) override { resets.push_back({m, i, s}); }

    static bool same(const TransactionAttributes& a, const TransactionAttributes& b) {
        return a.attributes == b.attributes && a.master_id == b.master_id && a.user == b.user &&
               a.extended_id == b.extended_id;
    }
    bool covers(uint64_t address) const {
        const AddressRange64& r = channel_->upstreamRange();
        return !r.empty() && address >= r.first && address <= r.last;
    }
    Channel<A>* channel() const { return channel_; }
    void drop() {
        if (!channel_)
            return;
        channel_->removeBusMasterObserver(this);
        channel_->revoke(nullptr);
        channel_->release();
        channel_ = nullptr;
    }

    AddressRange64 dmiRange = kEmptyRange;
    const uint8_t* dmiRead = nullptr;
    uint8_t* dmiWrite = nullptr;
    std::vector<AddressRange64> invalidated;
    struct Reset {
        bool m, i, s;
    };
    std::vector<Reset> resets;

private:
    Bus& port_;
    Channel<A>* channel_ = nullptr;
};

// A port that records the map changes it is told of.
struct MapChangeRecorder : Bus {
    std::vector<std::pair<uint64_t, uint64_t>> seen;
    MapChangeRecorder() {
        busMapChanged.bind(this, [](void* self, uint64_t base, uint64_t size) {
            static_cast<MapChangeRecorder*>(self)->seen.push_back({base, size});
        });
    }
};

// Outside TestMaster: a nested class's member initializers cannot serve the enclosing class's
// default arguments.
struct TestMasterAccess {
    uint32_t width = 4; // bytes per beat
    uint32_t beats = 1;
    TransactionAttributes attributes;
    uint8_t* responses = nullptr;
    bool wantDmi = false;
    bool notifyWrites = false;
    UserPayloadBase* extension = nullptr;
    uint32_t operation = ACE::Default;
};

class TestMaster {
public:
    using Access = TestMasterAccess;

    // An access carrying a far atomic request, as a processor issues it.
    static Access farAtomic(UserPayloadBase& extension, FarAtomicRequest& request) {
        extension.kind = ExtFarAtomic;
        extension.farAtomic = &request;
        Access a;
        a.width = request.size;
        a.extension = &extension;
        a.attributes.user = uint64_t(ExtFarAtomic) << 32;
        return a;
    }

    Bus port;
    Route<AccessRead> reads{port};
    Route<AccessWrite> writes{port};
    TransactionPayload last;

    Tx_Result readRaw(uint64_t address, void* data, const Access& a) { return perform(reads, address, data, a); }
    Tx_Result writeRaw(uint64_t address, const void* data, const Access& a) {
        return perform(writes, address, const_cast<void*>(data), a);
    }

    // Through the port's plain behaviours.
    Tx_Result plainRead(uint64_t address, uint32_t& value, bool debug = false) {
        return plain<ReadTransaction>(address, &value, debug);
    }
    Tx_Result plainWrite(uint64_t address, uint32_t value, bool debug = false) {
        return plain<WriteTransaction>(address, &value, debug);
    }

    template <class T>
    T read(uint64_t address, Tx_Result* result = nullptr, Access a = Access()) {
        T value{};
        a.width = sizeof(T);
        const Tx_Result r = readRaw(address, &value, a);
        if (result)
            *result = r;
        return value;
    }
    template <class T>
    Tx_Result write(uint64_t address, T value, Access a = Access()) {
        a.width = sizeof(T);
        return writeRaw(address, &value, a);
    }

private:
    template <class Tx>
    Tx_Result plain(uint64_t address, uint32_t* value, bool debug) {
        TransactionPayload payload;
        payload.width_log2 = 2;
        payload.data = reinterpret_cast<uint8_t*>(value);
        Tx tx;
        tx.address = address;
        tx.payload = &payload;
        if constexpr (std::is_same_v<Tx, ReadTransaction>)
            return debug ? port.debugRead(tx) : port.read(tx);
        else
            return debug ? port.debugWrite(tx) : port.write(tx);
    }
    template <class A>
    Tx_Result perform(Route<A>& route, uint64_t address, void* data, const Access& a) {
        last = TransactionPayload();
        last.operation = a.operation;
        last.data = static_cast<uint8_t*>(data);
        last.setAccessWidth(a.width);
        last.beat_count = a.beats;
        last.beat_responses = a.responses;
        last.dmi_requested = a.wantDmi;
        last.notify_writes = a.notifyWrites;
        last.extension = a.extension;
        return route.access(address, last, a.attributes);
    }
};

} // namespace testing
} // namespace pv
