#pragma once
// A generator that keeps no access state: every access carries its own context. Accesses
// that cross a 4 KiB page are split.

#include "framework/devud/FastRAM.h"
#include "framework/devud/TransactionGenerator.h"

namespace pv {

class BusMaster;
class ChannelBusMaster;

class RandomContextTransactionGeneratorImpl final : public RandomContextTransactionGenerator {
public:
    explicit RandomContextTransactionGeneratorImpl(BusMaster& owner);
    ~RandomContextTransactionGeneratorImpl() override;

    bool requestDMIWithExtension(bool isRead, const TransactionAttributes& attributes, ACERequest& ace,
                                 uint64_t address, DMIDescriptor* descriptor, UserPayloadBase* extension) override;
    void setBusMasterObserver(BusMasterObserver* observer) override;
    void reportBusDeadlock(bool masterReset, bool interconnectReset, bool slaveReset) override;

    Tx_Result read(Tx_Result* status, const TransactionAttributes& attributes, ACERequest& ace, uint64_t address,
                   RandomContextRequest& context) override;
    Tx_Result readWithHint(Tx_Result* status, const TransactionAttributes& attributes, ACERequest& ace,
                           uint64_t address, RandomContextRequest& context, bool* dmiAllowed) override;
    Tx_Result write(Tx_Result* status, const TransactionAttributes& attributes, ACERequest& ace, uint64_t address,
                    RandomContextRequest& context) override;
    Tx_Result writeWithHint(Tx_Result* status, const TransactionAttributes& attributes, ACERequest& ace,
                            uint64_t address, const RandomContextRequest& context, bool* dmiAllowed) override;
    bool extensionAccess(uint32_t extensionSize, FarAtomicRequest* request, const TransactionAttributes& attributes,
                         uint64_t address, uint8_t* tagBuffer, uint64_t tagOffset) override;
    Tx_Result readPayload(Tx_Result* status, const TransactionAttributes& attributes, uint64_t address,
                          TransactionPayload& payload) override;
    Tx_Result writePayload(Tx_Result* status, const TransactionAttributes& attributes, uint64_t address,
                           TransactionPayload& payload) override;
    bool supportsPayloadAccess() override { return true; }

private:
    template <class A>
    Tx_Result access(const TransactionAttributes& attributes, ACERequest& ace, uint64_t address,
                     RandomContextRequest& context);

    template <class A>
    bool fastAccess(FastRAM::BusMaster& store, const TransactionAttributes& attributes, uint64_t address,
                    const RandomContextRequest& context);

    BusMaster& owner_;
    ChannelBusMaster& busMaster_;
    // Offers the store the platform's memory behind this master's bus.
    class PlatformClient : public FastRAM::DMI::Master {
    public:
        explicit PlatformClient(ChannelBusMaster& bus) : bus_(bus) {}
        uint8_t* getPlatformDMI(uint64_t base, uint64_t size, uint64_t* granted) override;

    private:
        ChannelBusMaster& bus_;
    };
    PlatformClient fastClient_;
};

} // namespace pv
