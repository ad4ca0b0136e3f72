#pragma once
// The global monitor for exclusive accesses: exclusive loads arm a reservation per master,
// exclusive stores succeed only while it covers the stored granule, and ordinary stores, far
// atomics, resets and eviction clear reservations by the configuration's rules. It sits on the
// channels its owner's mapper hands it and withdraws direct access from every watched access.

#include "framework/component/Serializable.h"
#include "framework/devud/Channel.h"
#include "framework/devud/Remap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace pv {
namespace ExclusiveMonitor {

struct Configuration {
    uint32_t number_of_monitors = 8;
    bool match_secure_state = true;
    bool match_access_width = false;
    bool apply_access_width_criteria_to_non_excl_stores = true;
    bool clear_on_stex_success = true;
    bool clear_on_stex_address_mismatch = true;
    bool clear_on_store_from_same_master = false;
    bool clear_on_atomic_from_same_master = true;
    uint32_t log2_granule_size = 0;
    uint64_t granule_mask = ~uint64_t(0);
    int32_t shareability_domain = 3;
    int32_t monitor_access_level = 0;

    // The table is allocated up front, so its size is bounded.
    static constexpr uint32_t kMaxMonitors = 4096;
    static constexpr uint32_t kMaxLog2Granule = 64;

    void setLog2GranuleSize(uint32_t log2);
    // Brings out-of-range values into range; returns a message naming each change, empty when none.
    std::string enforceRanges();
};

enum Trigger : uint8_t {
    ExclusiveStoreSuccess = 0,
    ExclusiveStoreFail = 1,
    ExclusiveStoreSuccessOther = 2,
    StoreSame = 3,
    StoreOther = 4,
    Reset = 5,
    Evicted = 6,
    FarAtomic = 7,
    ExclusiveLoad = 9,
};

enum TransactionType : uint8_t { LDREX = 0, STREX = 1, STORE = 2 };

class ExternalInterface {
public:
    virtual ~ExternalInterface() = default;
    virtual void monitorCleared(uint32_t masterId, uint64_t address, uint32_t log2GranuleSize, bool nonSecure,
                                bool nse) = 0;
    virtual void monitorClearedOther(uint32_t masterId, uint64_t address, uint32_t log2GranuleSize, bool nonSecure,
                                     bool nse) {
        monitorCleared(masterId, address, log2GranuleSize, nonSecure, nse);
    }
};

class DebugInterface {
public:
    virtual ~DebugInterface() = default;
    virtual uint64_t getAddress(uint32_t index) const = 0;
    virtual bool isNonSecure(uint32_t index) const = 0;
    virtual bool isNse(uint32_t index) const = 0;
    virtual bool isExclusive(uint32_t index) const = 0;
    virtual uint32_t getMasterId(uint32_t index) const = 0;
};

// What the monitor reports of its work; the owner turns these into trace events.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void globalMonitor(uint32_t masterId, bool isOpen, uint64_t address, bool nonSecure, uint16_t size,
                               uint16_t width, Trigger trigger) = 0;
    virtual void monitorTransaction(TransactionType type, uint32_t masterId, bool nonSecure, uint64_t address,
                                    uint16_t width, uint64_t data, uint8_t response) = 0;
};

struct MonitorEntry {
    uint64_t page = 0;
    uint64_t address = 0;
    bool is_open = true;
    uint8_t security = 0; // bit 0 NS, bit 1 NSE
    int32_t accessWidthLog2 = -1;
    uint32_t master_id = 0;
};

class Impl : public cp::Serializable, public DebugInterface {
public:
    // Null when the table cannot be allocated; out-of-range counts are brought into range first.
    static std::unique_ptr<Impl> create(const Configuration& config, ExternalInterface* external);
    explicit Impl(ExternalInterface* external);
    ~Impl() override;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void createMonitors();
    const Configuration& configuration() const { return config; }
    Configuration& mutableConfiguration() { return config; }
    void setTraceSink(TraceSink* sink) { trace = sink; }

    virtual void hookTransaction(RemapRequest& request);
    virtual void traceMonitorChange(uint32_t masterId, bool isOpen, uint64_t address, bool nonSecure,
                                    int32_t accessWidthLog2, Trigger trigger);

    void resetMonitors();
    void clearMonitor(MonitorEntry& entry, Trigger trigger);
    void armMonitor(MonitorEntry& entry, uint32_t masterId, uint8_t security, uint64_t granuleAddress,
                    int32_t accessWidthLog2, uint64_t rangeStart, uint64_t channelKey);
    void armMonitorQuietly(MonitorEntry& entry, uint32_t masterId, uint8_t security, uint64_t granuleAddress,
                           int32_t accessWidthLog2);
    MonitorEntry& findMonitorForLoad(uint32_t masterId);
    void clearOnFarAtomic(uint32_t masterId, uint64_t address, uint8_t security, int32_t accessWidthLog2);
    // True when an exclusive store of this master to the granule succeeds; clears by the rules.
    bool exclusiveStore(uint32_t masterId, uint64_t address, uint8_t security, int32_t accessWidthLog2);
    // True when the store touched a watched page (the access then loses its direct access).
    bool ordinaryStore(uint32_t masterId, uint64_t address, uint8_t security, int32_t accessWidthLog2);
    void openMonitor(MonitorEntry& entry, Trigger trigger);
    bool isExclusiveFor(const MonitorEntry& entry, uint32_t masterId) const {
        return !entry.is_open && entry.master_id == masterId;
    }
    bool matches(const MonitorEntry& entry, uint8_t security, uint64_t address, bool checkWidth, bool checkSecure,
                 int32_t accessWidthLog2) const;
    MonitorEntry& entry(uint32_t index) { return monitors[index]; }
    uint32_t usedCount() const { return usedCount_; }

    void serialize(cp::SerializationInterface* ser) override { serialize("impl", ser); }
    void serialize(const char* name, cp::SerializationInterface* ser);

    uint64_t getAddress(uint32_t index) const override;
    bool isNonSecure(uint32_t index) const override;
    bool isNse(uint32_t index) const override;
    bool isExclusive(uint32_t index) const override;
    uint32_t getMasterId(uint32_t index) const override;
    DebugInterface* getDebugInterface() { return this; }

    class Snooper;

protected:
    Configuration config;

private:
    friend class Snooper;
    Snooper* getSnooper(uint32_t masterId, uint8_t security);
    uint32_t slotOf(const MonitorEntry& e) const { return static_cast<uint32_t>(&e - monitors.data()); }
    uint16_t granuleBytes() const;
    Tx_Result exclusiveLoad(Snooper& s, DownstreamRequest<AccessRead>& r);
    Tx_Result exclusiveStoreAccess(Snooper& s, DownstreamRequest<AccessWrite>& r);
    Tx_Result ordinaryStoreAccess(Snooper& s, DownstreamRequest<AccessWrite>& r);
    void traceTransaction(TransactionType type, uint32_t masterId, uint8_t security, uint64_t address,
                          const TransactionPayload& payload, Tx_Result result);

    std::vector<MonitorEntry> monitors;
    ExternalInterface* external;
    bool clearEnabled[8] = {};
    uint32_t next_evict_id = 0;
    uint32_t usedCount_ = 0;
    std::unordered_map<uint64_t, std::unique_ptr<Snooper>> snoopers;
    TraceSink* trace = nullptr;
};

} // namespace ExclusiveMonitor
} // namespace pv
