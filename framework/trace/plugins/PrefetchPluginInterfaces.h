#pragma once
// What a processor model sees of the prefetch plug-ins, and the services it offers them.
// Models in other libraries are compiled against this header: slot order is ABI.

#include <cstdint>

class InstPrefetchServices {
public:
    virtual ~InstPrefetchServices() = default;
    // True when the line is already cached.
    virtual bool isPresent(uint64_t address, uint32_t argument) = 0;
    virtual void prefetch(uint64_t address, uint32_t argument) = 0;
};

class InstPrefetchHandlerInterface {
public:
    virtual void release() = 0;
    // One instruction fetch; taken: it continues at target instead of the next instruction.
    virtual void fetch(uint64_t address, uint32_t isa, uint64_t target, uint32_t targetIsa, bool taken, bool flag,
                       uint32_t extra) = 0;

protected:
    virtual ~InstPrefetchHandlerInterface() = default;
};

class InstPrefetchPluginInterface {
public:
    static const char* IFNAME() { return "InstPrefetchPluginInterface"; }
    virtual ~InstPrefetchPluginInterface() = default;
    // count: lines prefetched after a missing line; step: the line size.
    virtual InstPrefetchHandlerInterface* createHandler(InstPrefetchServices* services, uint32_t count,
                                                        uint32_t argument, uint32_t step) = 0;
};

class DataPrefetchServices {
public:
    static constexpr uint32_t kDefaultLevel = 65535;
    virtual uint32_t getNumberOfLevels() = 0;
    // True when the access hits.
    virtual bool probe(uint64_t address, uint64_t user, uint32_t level) = 0;
    virtual void prefetch(uint64_t address, uint64_t user, uint32_t level) = 0;

protected:
    ~DataPrefetchServices() = default;
};

class DataPrefetchHandlerInterface {
public:
    virtual void release() = 0;
    // Sizes and clears the tables; called before the first access.
    virtual void reset() = 0;
    virtual void access(uint64_t first, uint64_t second, uint64_t address, uint64_t user) = 0;
    // release may leave a handler allocated (the example prints its statistics on each call):
    // its owner then deletes it.
    virtual ~DataPrefetchHandlerInterface() = default;
};

class DataPrefetchPluginInterface {
public:
    static const char* IFNAME() { return "DataPrefetchPluginInterface"; }
    virtual ~DataPrefetchPluginInterface() = default;
    // Whether this plug-in serves the core.
    virtual bool isBoundTo(uint32_t cluster, uint32_t subcluster, uint32_t core) = 0;
    virtual DataPrefetchHandlerInterface* createHandler(DataPrefetchServices* services) = 0;
};
