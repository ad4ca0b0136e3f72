#pragma once
// The stateful generator: one attribute record and payload reused for every access, and the
// last channel of each direction, so consecutive accesses to a region need no lookup.

#include "framework/devud/TransactionGenerator.h"

namespace pv {

class BusMaster;
class ChannelBusMaster;

template <class A>
class StoredChannel : public Channel<A>::Observer {
public:
    ~StoredChannel() override { detach(); }
    void channelRevoked(Channel<A>*) override { channel = nullptr; }
    void detach() {
        if (channel)
            channel->removeObserver(this);
        channel = nullptr;
    }
    void hold(Channel<A>* c) {
        channel = c;
        c->addObserver(this);
    }
    bool covers(uint64_t address) const {
        if (!channel || channel->chainState() == Channel<A>::Fixed)
            return false;
        const AddressRange64& r = channel->upstreamRange();
        return address >= r.first && address <= r.last;
    }
    // A revoked channel is never kept here and a route still being built has no plain path,
    // so the range is all a plain access needs checked.
    bool plainAccess(uint64_t address, TransactionPayload& payload) const {
        if (!channel)
            return false;
        const AddressRange64& r = channel->upstreamRange();
        return address >= r.first && address <= r.last && channel->plainAccess(address, payload);
    }

    TransactionAttributes attributes;
    Channel<A>* channel = nullptr;
};

class TransactionGeneratorImpl final : public TransactionGenerator {
public:
    explicit TransactionGeneratorImpl(BusMaster& owner);
    ~TransactionGeneratorImpl() override;

    bool requestDMIWithExtension(bool isRead, const TransactionAttributes& attributes, ACERequest& ace,
                                 uint64_t address, DMIDescriptor* descriptor, UserPayloadBase* extension) override;
    void setBusMasterObserver(BusMasterObserver* observer) override;
    void reportBusDeadlock(bool masterReset, bool interconnectReset, bool slaveReset) override;

    void setPrivileged(bool on) override { setBit(TransactionAttributes::kPrivileged, on); }
    void setInstruction(bool on) override { setBit(TransactionAttributes::kInstruction, on); }
    void setNonSecure(bool on) override { setBit(TransactionAttributes::kNonSecure, on); }
    void setPhysicalAddressSpace(PASpace_t space) override;
    void setLocked(bool on) override { setBit(TransactionAttributes::kLocked, on); }
    void setExclusive(bool on) override { setBit(TransactionAttributes::kExclusive, on); }
    void setTransactionAttributes(const TransactionAttributes& attributes) override;
    uint32_t getUserFlags() override { return static_cast<uint32_t>(attributes_.user); }
    void setUserFlags(uint32_t flags) override;
    void setMasterID(uint32_t id) override;
    bool dmiAllowed() override { return payload_.dmi_read_granted || payload_.dmi_write_granted; }
    void setLatency(uint64_t latency) override { payload_.latency = latency; }
    uint64_t getLatency() override { return payload_.latency; }
    bool read(uint64_t address, int32_t width, void* buffer, bool debug, uint8_t* beatResponses) override;
    bool write(uint64_t address, int32_t width, const void* buffer, bool debug, uint8_t* beatResponses) override;
    bool readWithTags(uint64_t address, int32_t width, void* buffer, uint8_t* beatResponses,
                      uint8_t* tagBuffer) override;
    bool writeWithTags(uint64_t address, int32_t width, const void* buffer, uint8_t* beatResponses,
                       uint8_t* tagBuffer) override;
    bool readBurst(uint64_t address, void* buffer, int32_t width, uint32_t beats, bool debug,
                   uint8_t* beatResponses) override;
    bool writeBurst(uint64_t address, const void* buffer, int32_t width, uint32_t beats, bool debug,
                    uint8_t* beatResponses) override;

private:
    template <class A>
    bool access(StoredChannel<A>& stored, uint64_t address, int32_t width, uint8_t* buffer, bool debug,
                uint8_t* beatResponses);
    // Kept out of line so the plain path stays small.
    template <class A>
    [[gnu::noinline]] bool generalAccess(StoredChannel<A>& stored, uint64_t address, bool debug);
    template <class A>
    [[gnu::noinline]] bool routeAfresh(StoredChannel<A>& stored, uint64_t address);
    // Drops this direction's grant before an access.
    template <class A>
    void dropGrant();
    void setBit(uint32_t bit, bool on);
    // Runs one access with the payload's tag buffer set.
    template <class F>
    bool withTags(uint8_t* tagBuffer, F access) {
        payload_.tag_buffer = tagBuffer;
        payload_.tag_offset = 0;
        const bool ok = access();
        payload_.tag_buffer = nullptr;
        payload_.tag_offset = 0;
        return ok;
    }
    void setDebug(bool on) {
        if (attributes_.has(TransactionAttributes::kDebug) != on)
            setBit(TransactionAttributes::kDebug, on);
    }
    void synchronise();

    BusMaster& owner_;
    ChannelBusMaster& busMaster_;
    TransactionPayload payload_;
    TransactionAttributes attributes_;
    StoredChannel<AccessRead> readChannel_;
    StoredChannel<AccessWrite> writeChannel_;
};

} // namespace pv
