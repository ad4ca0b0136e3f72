#include "framework/devud/FastRAM.h"

#include "framework/devud/FastRAMConfig.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace FastRAM {

namespace DMI {
Master::~Master() {
    if (container)
        container->remove(this);
}
} // namespace DMI

Slab::Slab(uint8_t* memory, bool locking)
    : memory(memory), heads(kPagesPerSlab, nullptr), cachedPages(kPagesPerSlab, false), locking(locking) {}

Slab::~Slab() {
    for (DMI::Master*& head : heads) {
        while (head)
            unlink(head);
    }
}

std::unique_lock<std::mutex> Slab::lock() {
    return locking ? std::unique_lock<std::mutex>(mutex) : std::unique_lock<std::mutex>();
}

void Slab::unlink(DMI::Master* m) {
    if (m->prev)
        m->prev->next = m->next;
    else
        heads[m->index] = m->next;
    if (m->next)
        m->next->prev = m->prev;
    m->container = nullptr;
    m->next = m->prev = nullptr;
}

void Slab::remove(DMI::Master* m) {
    auto guard = lock();
    if (m->container == this)
        unlink(m);
}

void Slab::registerMaster(DMI::Master* m, uint32_t page) {
    if (m->container)
        return;
    m->container = this;
    m->index = page;
    m->prev = nullptr;
    m->next = heads[page];
    if (m->next)
        m->next->prev = m;
    heads[page] = m;
}

template <class F>
void Slab::forEachHolder(uint32_t page, F f) {
    for (DMI::Master* m = heads[page]; m;) {
        DMI::Master* next = m->next;
        f(m);
        m = next;
    }
}

uint8_t* Slab::accessPage(uint64_t address, PageGrant& grant, uint32_t mode) {
    const uint32_t page = uint32_t(address >> kPageBits) & (kPagesPerSlab - 1);
    const uint64_t pageBase = address & ~(kPageSize - 1);
    grant.start = pageBase;
    grant.size = kPageSize;
    grant.hostPointer = memory + (address & (kSlabSize - 1) & ~(kPageSize - 1));
    if (mode == claim) {
        auto guard = lock();
        forEachHolder(page, [&](DMI::Master* m) {
            if (m != grant.master)
                m->revokeRange(pageBase, kPageSize);
        });
        registerMaster(grant.master, page);
        grant.master->exclusiveHolder = true;
    } else if (mode == share) {
        auto guard = lock();
        if (!cachedPages[page]) {
            forEachHolder(page, [&](DMI::Master* m) { m->revokeRange(pageBase, kPageSize); });
            cachedPages[page] = true;
        }
        registerMaster(grant.master, page);
    }
    return memory + (address & (kSlabSize - 1));
}

void Slab::invalidatePageHolders(uint64_t pageBase, uint32_t page, DMI::Master* master, bool registerIt) {
    auto guard = lock();
    if (cachedPages[page]) {
        forEachHolder(page, [&](DMI::Master* m) { m->invalidateRange(pageBase, kPageSize); });
        cachedPages[page] = false;
    }
    if (registerIt && master)
        registerMaster(master, page);
}

void Slab::notifyExclusiveHolders(uint64_t address) {
    const uint32_t page = uint32_t(address >> kPageBits) & (kPagesPerSlab - 1);
    std::vector<ExclusiveListener*> listeners;
    {
        auto guard = lock();
        forEachHolder(page, [&](DMI::Master* m) {
            if (!m->exclusiveHolder)
                return;
            m->exclusiveHolder = false;
            if (m->exclusiveListener)
                listeners.push_back(m->exclusiveListener);
        });
    }
    // Listeners may come back into the slab, so they run after the lock is gone.
    for (ExclusiveListener* l : listeners)
        l->exclusiveLost();
}

GlobalMonitor::Config GlobalMonitor::defaults() {
    Config c;
    c.number_of_monitors = 16;
    c.setLog2GranuleSize(6);
    return c;
}

bool GlobalMonitor::addReservation(const Reservation& r) {
    std::unique_lock<std::mutex> guard = locking ? std::unique_lock<std::mutex>(mutex) : std::unique_lock<std::mutex>();
    const uint64_t n = count.load();
    if (n >= kReservations)
        return false;
    reservations[n] = r;
    count.store(n + 1);
    return true;
}

bool GlobalMonitor::clearOnStore(uint8_t security, uint64_t address, uint64_t size, PageGrant* grant) {
    if (count.load() == 0)
        return false;
    std::unique_lock<std::mutex> guard = locking ? std::unique_lock<std::mutex>(mutex) : std::unique_lock<std::mutex>();
    const uint64_t mask = config.granule_mask;
    const uint64_t low = address & mask, high = (address + size - 1) & mask;
    const bool checkWidth = config.match_access_width && config.apply_access_width_criteria_to_non_excl_stores;
    bool cleared = false;
    for (uint64_t i = 0; i < count.load();) {
        Reservation& r = reservations[i];
        const uint64_t g = r.address & mask;
        const bool hit = g >= low && g <= high && (!config.match_secure_state || r.security == security) &&
                         (!checkWidth || r.width == size);
        if (hit) {
            const uint64_t last = count.load() - 1;
            if (i != last)
                r = reservations[last];
            count.fetch_sub(1);
            cleared = true;
            continue;
        }
        if (grant && grant->hostPointer && r.address >= grant->start && r.address - grant->start < grant->size)
            grant->hostPointer = nullptr;
        ++i;
    }
    return cleared;
}

void GlobalMonitor::printConfiguration(std::ostream& out, const char* prefix) const {
    const struct {
        const char* label;
        uint64_t value;
        bool isBool;
    } rows[] = {
        {"number_of_monitors                             = ", config.number_of_monitors, false},
        {"log2_granule_size                              = ", config.log2_granule_size, false},
        {"match_secure_state                             = ", config.match_secure_state, true},
        {"match_access_width                             = ", config.match_access_width, true},
        {"apply_access_width_criteria_to_non_excl_stores = ", config.apply_access_width_criteria_to_non_excl_stores,
         true},
        {"clear_on_stex_success                          = ", config.clear_on_stex_success, true},
        {"clear_on_stex_address_mismatch                 = ", config.clear_on_stex_address_mismatch, true},
        {"clear_on_store_from_same_master                = ", config.clear_on_store_from_same_master, true},
        {"clear_on_atomic_from_same_master               = ", config.clear_on_atomic_from_same_master, true},
    };
    for (const auto& row : rows) {
        out << prefix << row.label;
        if (row.isBool)
            out << (row.value ? "true" : "false");
        else
            out << std::dec << row.value;
        out << "\n";
    }
}

BusMaster::BusMaster() : rangeEnabled(kSlabCount, 0), slabs(kSlabCount), slabReady(kSlabCount, false) {
    for (auto& s : slabs)
        s.store(nullptr);
}

void BusMaster::endProcess() {
    // The store is built while the process's singleton registry is locked; static destructors
    // would wait on that lock for ever, so the process ends without running them.
    std::fflush(nullptr);
    std::_Exit(1);
}

BusMaster::BusMaster(const std::string& configFile) : BusMaster() {
    if (configFile.empty()) {
        std::fprintf(stderr, "FastRAM: ERROR - Configuration file name should not be empty.\n");
        endProcess();
    }
    parseConfigFile(configFile);
}

BusMaster::~BusMaster() {
    if (storageTrace)
        std::printf("FastRAM: DESTRUCT\n");
    for (uint32_t i = 0; i < kSlabCount; ++i) {
        if (slabReady[i])
            delete slabs[i].load();
        slabs[i].store(nullptr);
    }
    for (uint8_t* m : ownedMemory)
        munmap(m, kSlabSize);
}

std::unique_lock<std::mutex> BusMaster::lock() {
    return locking ? std::unique_lock<std::mutex>(mutex) : std::unique_lock<std::mutex>();
}

bool BusMaster::storageError(const char* text) const {
    std::fprintf(stderr, "FastRAM: ERROR in Storage - %s\n", text);
    return false;
}

Slab* BusMaster::getSlab(uint64_t address, DMI::Master* master) {
    const uint64_t i = address >> kSlabBits;
    if (i >= kSlabCount)
        return nullptr;
    if (Slab* s = slabs[i].load(std::memory_order_acquire))
        return s;
    auto guard = lock();
    if (Slab* s = slabs[i].load())
        return s;
    const uint64_t base = i << kSlabBits;
    if (storageTrace)
        std::printf("FastRAM: Get DMI for %010llx[0x%llx]\n", (unsigned long long)base, (unsigned long long)kSlabSize);
    uint8_t* memory = nullptr;
    bool owned = false;
    if (allocateRam) {
        // Anonymous mappings start zeroed: simulated software never sees stale host memory.
        void* p = mmap(nullptr, kSlabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        memory = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
        owned = memory != nullptr;
        if (storageTrace)
            std::printf("FastRAM: Allocated memory => %p\n", static_cast<void*>(memory));
    } else {
        if (guard.owns_lock())
            guard.unlock();
        uint64_t granted = 0;
        memory = master ? master->getPlatformDMI(base, kSlabSize, &granted) : nullptr;
        // Platform memory backs the slab only when the grant covers all of it.
        if (granted < kSlabSize)
            memory = nullptr;
        if (locking)
            guard.lock();
        if (Slab* s = slabs[i].load())
            return s;
        if (storageTrace)
            std::printf("FastRAM: Got platform DMI => %p\n", static_cast<void*>(memory));
    }
    if (!memory) {
        storageError("failed to gain DMI");
        return nullptr;
    }
    if (owned)
        ownedMemory.push_back(memory);
    Slab* slab = new Slab(memory, locking);
    slabs[i].store(slab, std::memory_order_release);
    slabReady[i] = true;
    if (storageTrace)
        std::printf("FastRAM: Slab ready 0x%010llx...%010llx\n", (unsigned long long)base,
                    (unsigned long long)(base + kSlabSize - 1));
    for (const Alias& a : aliases) {
        if (a.slabCount == 0)
            continue;
        const uint64_t distance = a.highSlab - a.lowSlab;
        // A partner created before the alias existed keeps its own slab.
        Slab* none = nullptr;
        if (i >= a.lowSlab && i <= a.lowSlab + a.slabCount - 1)
            slabs[i + distance].compare_exchange_strong(none, slab);
        else if (i >= a.highSlab && i <= a.highSlab + a.slabCount - 1)
            slabs[i - distance].compare_exchange_strong(none, slab);
    }
    return slab;
}

bool BusMaster::masterEnabled(const std::string& name) const {
    for (const std::string& id : masterIds)
        if (id == "ALL" || name.find(id) != std::string::npos)
            return true;
    return false;
}

StoreReference::StoreReference() {
    const FastRAMConfig& config = FastRAMConfig::instance();
    if (!config.enabled)
        return;
    pointer_.fileName = config.fileName;
    pointer_.acquire("FastRAM", sizeof(BusMaster));
}

StoreReference::~StoreReference() = default;

void StoreReference::Pointer::construct(void* at) { new (at) BusMaster(fileName); }

void StoreReference::Pointer::destroy(void* at) { static_cast<BusMaster*>(at)->~BusMaster(); }

} // namespace FastRAM
