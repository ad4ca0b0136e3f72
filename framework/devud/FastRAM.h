#pragma once
// A process-wide store of simulated memory that masters reach through host pointers, without
// bus transactions: a 40-bit space of 64 MiB slabs cut into 4 KiB pages, with the masters that
// hold each page, and a small global exclusive monitor for stores made through it. Slabs are
// created once and never replaced, so the access path reads them without a lock.

#include "framework/component/ProcessSingleton.h"
#include "framework/devud/ExclusiveMonitor.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace FastRAM {

constexpr unsigned kAddressBits = 40;
constexpr unsigned kSlabBits = 26;
constexpr unsigned kPageBits = 12;
constexpr uint64_t kSlabSize = uint64_t(1) << kSlabBits;
constexpr uint64_t kPageSize = uint64_t(1) << kPageBits;
constexpr uint32_t kSlabCount = 1u << (kAddressBits - kSlabBits);
constexpr uint32_t kPagesPerSlab = 1u << (kSlabBits - kPageBits);
constexpr uint32_t kMaxMasterIds = 16;
constexpr uint32_t kAliasEntries = 8;

class Slab;

namespace CallBack {
class DMIManagement {
public:
    virtual ~DMIManagement() = default;
    // Host memory for [base, base + size); *granted receives how many bytes from base it backs.
    virtual uint8_t* getPlatformDMI(uint64_t base, uint64_t size, uint64_t* granted) {
        (void)base, (void)size, (void)granted;
        return nullptr;
    }
    virtual void invalidateRange(uint64_t, uint64_t) {}
    virtual void revokeRange(uint64_t, uint64_t) {}
};
} // namespace CallBack

class ExclusiveListener {
public:
    virtual ~ExclusiveListener() = default;
    virtual void exclusiveLost() = 0;
};

namespace DMI {
// A client of the store; holds at most one page, the first it is registered on.
class Master : public CallBack::DMIManagement {
public:
    ~Master() override;
    bool fastRamEnabled = false;
    ExclusiveListener* exclusiveListener = nullptr;
    bool exclusiveHolder = false;

private:
    friend class FastRAM::Slab;
    Slab* container = nullptr;
    Master* next = nullptr;
    Master* prev = nullptr;
    uint32_t index = 0;
};
} // namespace DMI

struct PageGrant {
    DMI::Master* master = nullptr;
    uint8_t clientByte = 0;
    uint64_t start = 0;
    uint64_t size = 0;
    uint8_t* hostPointer = nullptr;
};

class Slab {
public:
    enum Mode : uint32_t { peek = 0, claim = 1, share = 2 };

    Slab(uint8_t* memory, bool locking);
    ~Slab();
    Slab(const Slab&) = delete;
    Slab& operator=(const Slab&) = delete;

    uint8_t* accessPage(uint64_t address, PageGrant& grant, uint32_t mode);
    void invalidatePageHolders(uint64_t pageBase, uint32_t page, DMI::Master* master, bool registerMaster);
    void notifyExclusiveHolders(uint64_t address);
    void remove(DMI::Master* element);

    uint8_t* const memory;

private:
    template <class F>
    void forEachHolder(uint32_t page, F f);
    void registerMaster(DMI::Master* m, uint32_t page);
    std::unique_lock<std::mutex> lock();
    void unlink(DMI::Master* m);

    std::vector<DMI::Master*> heads;
    std::vector<bool> cachedPages;
    const bool locking;
    std::mutex mutex;
};

struct Reservation {
    uint32_t word = 0;
    uint64_t address = 0;
    uint32_t width = 0;
    uint8_t security = 0;
    uint8_t extra = 0;
    uint64_t words[2] = {};
};

class GlobalMonitor {
public:
    // The exclusive monitors' record with the store's own defaults: 16 monitors, 64-byte granule.
    using Config = pv::ExclusiveMonitor::Configuration;
    static Config defaults();

    static constexpr uint32_t kReservations = 16;

    bool isDefault = true;
    Config config = defaults();
    bool locking = true;

    // True when a reservation was removed; a kept reservation in the grant's page voids the grant.
    bool clearOnStore(uint8_t security, uint64_t address, uint64_t size, PageGrant* grant = nullptr);
    void printConfiguration(std::ostream& out, const char* prefix) const;
    // Adds a reservation; false when the table is full.
    bool addReservation(const Reservation& r);
    uint64_t reservationCount() const { return count.load(); }

private:
    std::mutex mutex;
    std::atomic<uint64_t> count{0};
    Reservation reservations[kReservations];
};

// The store. Configuration lines act on it through parseConfigFile.
class BusMaster {
public:
    // Reads the configuration file; an empty name or a bad file ends the process.
    explicit BusMaster(const std::string& configFile);
    // For tests and embedders: an empty store, configured by the caller.
    BusMaster();
    ~BusMaster();
    BusMaster(const BusMaster&) = delete;
    BusMaster& operator=(const BusMaster&) = delete;

    bool covers(uint64_t address, uint64_t size) const {
        if (address >> kAddressBits)
            return false;
        if (!rangeEnabled[address >> kSlabBits])
            return false;
        return size == 0 || ((address + size - 1) >> kSlabBits) == (address >> kSlabBits);
    }
    Slab* getSlab(uint64_t address, DMI::Master* master);

    // A failing line is reported with its number; returns false when any line failed.
    bool parseConfig(std::FILE* file, const std::string& name);
    void parseConfigFile(const std::string& name);
    bool addRange(uint64_t base, uint64_t size) { return setRange(base, size, 1); }
    bool removeRange(uint64_t base, uint64_t size) { return setRange(base, size, 0); }
    bool addAliasRange(uint64_t a, uint64_t b, uint64_t size);
    void setTrace(bool on);
    void printConfiguration(std::ostream& out) const;
    // "ALL" enables every master, any other id the masters whose name contains it.
    bool masterEnabled(const std::string& masterName) const;

    bool locking = true;
    bool allocateRam = false;
    bool configRead = false;
    bool keepGlobalMonitorConfig = false;
    bool traceEnabled = false;
    GlobalMonitor globalMonitor;
    std::vector<std::string> masterIds;

private:
    struct Alias {
        uint64_t lowSlab = 0, highSlab = 0, slabCount = 0;
    };
    // A configuration failure: exit code 1.
    [[noreturn]] static void endProcess();
    bool setRange(uint64_t base, uint64_t size, uint8_t value);
    bool storageError(const char* text) const;
    bool parseLine(const char* line, uint64_t lineNumber);
    std::unique_lock<std::mutex> lock();

    std::mutex mutex;
    std::vector<uint8_t> rangeEnabled;
    std::vector<std::atomic<Slab*>> slabs;
    std::vector<bool> slabReady;
    std::vector<uint8_t*> ownedMemory;
    Alias aliases[kAliasEntries];
    bool storageTrace = false;
    bool constructionPrinted = false;
};

// A counted reference to the process's store ("FastRAM"), taken only while FastRAMConfig says
// FastRAM is on: the first reference in the process builds the store from the configuration
// file the record names (a bad file ends the process), the last one destroys it.
class StoreReference {
public:
    StoreReference();
    ~StoreReference();
    StoreReference(const StoreReference&) = delete;
    StoreReference& operator=(const StoreReference&) = delete;

    // Null while FastRAM is off.
    BusMaster* get() const { return static_cast<BusMaster*>(pointer_.held()); }

private:
    class Pointer : public ProcessSingleton::PointerBase {
    public:
        ~Pointer() override { releaseHeld(); }
        // Taken before acquiring: the store is built under the registry's lock.
        const char* fileName = nullptr;

    private:
        void construct(void* at) override;
        void destroy(void* at) override;
    };
    Pointer pointer_;
};

} // namespace FastRAM
