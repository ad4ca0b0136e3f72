#pragma once
// The component behind every memory and device register: an address space from 0, in 4 KiB
// pages, with an access mode per range and direction, storage of its own, provided by its
// owner or the shared fill pattern, and direct host pointers that are withdrawn whenever what
// lies behind them changes. Memory is sparse: a page exists once touched and shares the fill
// pattern until written.

#include "framework/component/Component.h"
#include "framework/component/ComponentFactory.h"
#include "framework/component/RangeValueMap.h"
#include "framework/component/StandardPorts.h"
#include "framework/devud/BusDiscovery.h"
#include "framework/devud/BusPorts.h"
#include "framework/devud/LegacyAccessAdapter.h"
#include "framework/devud/MemoryPage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace pv {

struct FarAtomicRequest;

// Field values of the slave's four trace points, ready to emit.
struct AtomicAccessRecord {
    uint32_t master;
    uint64_t address;
    bool nonSecure;
    uint32_t operation;
    uint32_t result; // 0 SUCCESS
    struct Bytes {
        uint8_t length = 0;
        uint8_t bytes[16] = {};
    } operand, compare, load, store;
};

struct UninitialisedReadRecord {
    uint64_t address;
    uint8_t widthBits;
    uint64_t mask;  // byte i is 0xFF when byte i of the access was never written
    uint64_t mask2; // the same for bytes 8 to 15
};

enum DmiOperation : uint32_t {
    CHANNEL_READ_ACCESS_READ = 0,
    CHANNEL_READ_ACCESS_WRITE = 1,
    CHANNEL_WRITE_ACCESS_READ = 2,
    CHANNEL_WRITE_ACCESS_WRITE = 3,
    CLEAR = 4,
    SET_STORAGE = 5,
};

// The slave's debug view: its trace sources hear every trace point. A slave made with a
// simulation context gets one from the installed factory; by default its own debug target.
class BusSlaveDebugView {
public:
    virtual ~BusSlaveDebugView() = default;
    virtual void traceDmi(DmiOperation operation, uint64_t address, uint32_t size, uint64_t storage) = 0;
    virtual void traceAtomicAccess(const AtomicAccessRecord& record) = 0;
    virtual void traceUninitialisedRead(const UninitialisedReadRecord& record) = 0;
    // direction: 0 write, 1 read.
    virtual void traceUnmonitoredExclusive(uint64_t address, bool nonSecure, uint32_t direction) = 0;
};

class BusSlave : public zt::Component {
public:
    class BusSlave_Dovi;
    using DebugViewFactory = std::unique_ptr<BusSlaveDebugView> (*)(BusSlave& slave, zt::SimulationContext* context);
    // Slaves created afterwards with a context get their view from it; null gives none.
    static void setDebugViewFactory(DebugViewFactory factory);

    struct Region {
        uint32_t kind = 0; // bit 0 reads, bit 1 writes use provided storage
        uint64_t offset = 0; // host address of bus address a is a + offset
        uint64_t readLatency = 0; // ticks per byte
        uint64_t writeLatency = 0;
        bool operator==(const Region& o) const { return kind == o.kind && offset == o.offset; }
    };

    BusSlave(const std::string& instanceName, zt::SimulationContext* context, uint64_t size,
             int32_t maxAccessWidthLog2);
    ~BusSlave() override;

    Bus devud_s;
    Device device;
    BusSlaveControl control;
    zt::Signal resetPort;

    // Control behaviours.
    void setFillPattern(uint32_t fill1, uint32_t fill2);
    void setAccess(uint64_t start, uint64_t end, accessType type, accessMode mode);
    const uint8_t* getReadStorage(uint64_t address, uint64_t* limit);
    uint8_t* getWriteStorage(uint64_t address, uint64_t* limit);
    uint32_t getRegionIterHandle();
    bool getNextRegionInfo(uint32_t handle, DEVudSlaveRegionInfo* info);
    void closeRegionIterHandle(uint32_t handle);
    void provideReadStorage(uint64_t start, uint64_t end, const uint8_t* storage);
    void provideReadStorageEx(uint64_t start, uint64_t end, const uint8_t* storage, double readLatency);
    void provideWriteStorage(uint64_t start, uint64_t end, uint8_t* storage);
    void provideWriteStorageEx(uint64_t start, uint64_t end, uint8_t* storage, double writeLatency);
    void provideReadWriteStorage(uint64_t start, uint64_t end, uint8_t* storage);
    void provideReadWriteStorageEx(uint64_t start, uint64_t end, uint8_t* storage, double readLatency,
                                   double writeLatency);
    void configure(slave_config_t* config);
    void reset();

    // Bus behaviours.
    Tx_Result doReadAccess(DownstreamRequest<AccessRead>* request);
    Tx_Result doWriteAccess(DownstreamRequest<AccessWrite>* request);
    void revokePrefetch(RevokeTransaction* handle, zt::range_t<uint64_t> range);

    // What the pages use.
    uint64_t size() const { return size_; }
    int32_t maxAccessWidthLog2() const { return maxAccessWidthLog2_; }
    const slave_config_t& config() const { return config_; }

    const zt::RangeValueMap<Region>& regionMap() const { return regionMap_; }
    uint64_t readCost(uint64_t address) const {
        return settings_.latencies ? regionMap_.at(address).readLatency : 0;
    }
    uint64_t writeCost(uint64_t address) const {
        return settings_.latencies ? regionMap_.at(address).writeLatency : 0;
    }
    uint8_t* allocateStorage(uint64_t length, uint64_t firstAddress);
    MemoryPage& findOrCreatePage(uint64_t address);
    MemoryPage& fillPage() { return *fillPage_; }
    uint32_t percentAlignedHostPage() const { return percentAlignedHostPage_; }
    uint32_t percentAligned1KiB() const { return percentAligned1KiB_; }
    bool hasDebugView() const { return debugView_ != nullptr; }

    // Trace points; each costs a test when no debug view listens.
    void traceDmi(DmiOperation operation, uint64_t address, uint32_t size, const void* storage) {
        if (debugView_)
            debugView_->traceDmi(operation, address, size, reinterpret_cast<uint64_t>(storage));
    }
    void traceAtomicAccess(const TransactionAttributes& attributes, uint64_t address, const FarAtomicRequest& request,
                           const uint8_t* storage);
    void traceUninitialisedRead(uint64_t address, uint32_t widthBits, uint16_t mask);
    void traceUnmonitoredExclusive(uint64_t address, bool nonSecure, uint32_t direction) {
        if (debugView_)
            debugView_->traceUnmonitoredExclusive(address, nonSecure, direction);
    }

private:
    template <class A>
    Tx_Result doAccess(DownstreamRequest<A>* request);
    void provide(uint64_t start, uint64_t end, const uint8_t* storage, uint32_t kind, double readLatency,
                 double writeLatency);
    void readUnalignedSetting();
    MemoryPage* pageOf(RevokeTransaction* handle);
    template <class F>
    void forEachPageIn(uint64_t start, uint64_t end, F f);

    SlaveBusNode node_;
    zt::SimulationContext* context_;
    std::unique_ptr<BusSlaveDebugView> debugView_;
    uint64_t size_;
    int32_t maxAccessWidthLog2_;
    slave_config_t config_;
    SlaveAccessSettings settings_;
    std::unique_ptr<MemoryPage> fillPage_;
    std::map<uint64_t, std::unique_ptr<MemoryPage>> pages_;
    std::unordered_set<const RevokeTransaction*> pageHandles_;
    zt::RangeValueMap<accessMode> readModeMap_{ACCESSMODE_DEVICE};
    zt::RangeValueMap<accessMode> writeModeMap_{ACCESSMODE_DEVICE};
    zt::RangeValueMap<Region> regionMap_{Region()};
    std::vector<std::unique_ptr<uint8_t[]>> ownedStorage_;
    std::map<uint32_t, std::vector<DEVudSlaveRegionInfo>> regionIterators_;
    uint32_t nextIteratorHandle_ = 1;
    uint32_t percentAlignedHostPage_ = 100;
    uint32_t percentAligned1KiB_ = 0;
    LegacyAccessAdapter adapter_;
};

// maxAccessWidthLog2: 0 to 4 for 1 to 16 bytes, -1 for none.
BusSlave* createBusSlave(const std::string& instanceName, zt::SimulationContext* context, uint64_t size,
                         int32_t maxAccessWidthLog2);

// Parameters "size" (default 0, unbounded) and "max_access_width" in bytes (default 8).
class BusSlaveFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override;
};
BusSlaveFactory* createBusSlaveFactory();

} // namespace pv
