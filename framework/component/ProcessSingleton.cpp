#include "framework/component/ProcessSingleton.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/OSServices.h"
#include "framework/component/StringUtils.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

namespace ProcessSingleton {

using GetRegistry = ObjectRegistry* (*)();

struct SingletonRegistryLibrary {
    GetRegistry getRegistry = nullptr;
    void* handle = nullptr;
    bool usable = false;
};

namespace {

// The block in shared memory that lists, for every running process of the user, its table.
struct ProcessEntry {
    std::uint64_t processId;
    std::uint64_t creationTime;
    std::uint64_t registry;
};

struct GlobalPointerBlock {
    static constexpr std::size_t kSlots = 680;
    // The last slot's third word holds the mapping handle, so one process entry fewer fits.
    static constexpr std::size_t kMaxProcesses = kSlots - 1;

    std::uint64_t magic1;
    std::uint64_t magic2;
    std::uint64_t blockSize;
    std::uint64_t registrySize;
    std::uint64_t lockHandle;
    std::uint64_t processCount;
    ProcessEntry processes[kSlots];

    std::uint64_t& mappingHandleSlot() { return processes[kMaxProcesses].registry; }
};

static_assert(sizeof(GlobalPointerBlock) == 0x3ff0);

constexpr std::uint64_t kMagic1 = 0x3C9E6B214D7A0F58ULL;
constexpr std::uint64_t kMagic2 = 0x05A8AEC05A8AEC05ULL;
constexpr const char* kBaseName = "QZ_GLB_ObjectRegistry";
constexpr std::size_t kImageTokenSize = sizeof(ObjectRegistry::imageToken);

std::mutex moduleGuard;
ObjectRegistry* cachedRegistry = nullptr;
std::atomic<bool> libraryFailed{false};
bool exitRemovalRegistered = false;

[[noreturn]] void fatal(const char* what, const char* problem) {
    std::fprintf(stderr, "FATAL ERROR: ZARARAD - %s \"%s\"\n", what, problem);
    std::fflush(stderr);
    std::abort();
}

struct OpenGlobalPointer {
    GlobalPointerBlock* block;
    OSHandle lock;
    OSHandle mapping;
};

OpenGlobalPointer openGlobalPointer() {
    OpenGlobalPointer open{};
    open.lock = lockNamedMutex(kBaseName);
    open.block = static_cast<GlobalPointerBlock*>(
        mapSharedMemory(kBaseName, sizeof(GlobalPointerBlock), open.mapping));
    GlobalPointerBlock& block = *open.block;
    if (block.magic1 != kMagic1 || block.magic2 != kMagic2) {
        std::memset(&block, 0, offsetof(GlobalPointerBlock, processes) +
                                   GlobalPointerBlock::kMaxProcesses * sizeof(ProcessEntry) +
                                   offsetof(ProcessEntry, registry));
        block.magic1 = kMagic1;
        block.magic2 = kMagic2;
        block.blockSize = sizeof(GlobalPointerBlock);
        block.registrySize = sizeof(ObjectRegistry);
        block.mappingHandleSlot() = 0;
    }
    if (block.blockSize != sizeof(GlobalPointerBlock))
        fatal("GlobalPointer", "table type mismatch");
    if (block.registrySize != sizeof(ObjectRegistry))
        fatal("GlobalPointer", "pointer type mismatch");
    if (block.mappingHandleSlot() != 0)
        fatal("GlobalPointer", "unexpected handle in memory");
    block.lockHandle = static_cast<std::uint64_t>(open.lock);
    block.mappingHandleSlot() = static_cast<std::uint64_t>(open.mapping);
    return open;
}

// Leaves the block mapped: the mapping keeps the block alive for the rest of the process.
void releaseGlobalPointer(OpenGlobalPointer& open) {
    open.block->lockHandle = 0;
    open.block->mappingHandleSlot() = 0;
    unlockNamedMutex(open.lock);
}

void closeGlobalPointer(OpenGlobalPointer& open) {
    open.block->lockHandle = 0;
    open.block->mappingHandleSlot() = 0;
    unmapSharedMemory(open.block, sizeof(GlobalPointerBlock), open.mapping);
    unlockNamedMutex(open.lock);
}

std::uint64_t processCount(const GlobalPointerBlock& block) {
    return block.processCount < GlobalPointerBlock::kMaxProcesses ? block.processCount
                                                                  : GlobalPointerBlock::kMaxProcesses;
}

void removeProcessEntryAt(GlobalPointerBlock& block, std::uint64_t index) {
    const std::uint64_t last = processCount(block) - 1;
    block.processes[index] = block.processes[last];
    block.processes[last] = {};
    block.processCount = last;
}

// Purges the entries of ended processes, and of an earlier process that had this id, then
// returns the index of this process's entry or -1.
long findProcessEntry(GlobalPointerBlock& block) {
    const std::uint64_t self = getProcessId();
    const std::uint64_t created = getProcessCreationTime();
    for (std::uint64_t i = 0; i < processCount(block);) {
        const ProcessEntry& entry = block.processes[i];
        const bool retain = entry.processId == self ? entry.creationTime == created
                                                    : !hasProcessEnded(entry.processId);
        if (retain)
            ++i;
        else
            removeProcessEntryAt(block, i);   // the moved entry is examined next
    }
    for (std::uint64_t i = 0; i < processCount(block); ++i)
        if (block.processes[i].processId == self)
            return static_cast<long>(i);
    return -1;
}

void removeProcessEntry() {
    OpenGlobalPointer open = openGlobalPointer();
    const long index = findProcessEntry(*open.block);
    if (index >= 0)
        removeProcessEntryAt(*open.block, static_cast<std::uint64_t>(index));
    closeGlobalPointer(open);
}

// exec keeps the pid and the creation time, so an entry of this process may name a table of
// the image that exec replaced.
bool isRegistryOfThisImage(std::uint64_t address) {
    const auto* registry = reinterpret_cast<const ObjectRegistry*>(address);
    if (address == 0 || address % alignof(ObjectRegistry) != 0)
        return false;
    std::uint8_t token[kImageTokenSize];
    if (!copyReadableMemory(registry->imageToken, token, sizeof token))
        return false;
    const std::uint64_t ours = getProcessImageToken();
    return std::memcmp(token, &ours, sizeof token) == 0;
}

ObjectRegistry* createRegistry() {
    auto* registry = static_cast<ObjectRegistry*>(allocatePages(sizeof(ObjectRegistry), PAGE_READ_WRITE));
    if (!registry)
        fatalSystemCallFailure("mmap", true);
    std::memset(static_cast<void*>(registry), 0, sizeof(ObjectRegistry));
    new (registry->lockStorage) std::mutex();
    const std::uint64_t token = getProcessImageToken();
    std::memcpy(registry->imageToken, &token, kImageTokenSize);
    return registry;
}

ObjectRegistry* attachRegistry() {
    OpenGlobalPointer open = openGlobalPointer();
    GlobalPointerBlock& block = *open.block;
    long index = findProcessEntry(block);
    if (index >= 0 && !isRegistryOfThisImage(block.processes[index].registry)) {
        removeProcessEntryAt(block, static_cast<std::uint64_t>(index));
        index = -1;
    }
    ObjectRegistry* registry;
    if (index >= 0) {
        registry = reinterpret_cast<ObjectRegistry*>(block.processes[index].registry);
    } else {
        if (block.processCount >= GlobalPointerBlock::kMaxProcesses) {
            // Closed first: a handle left in the block would stop every later process.
            releaseGlobalPointer(open);
            fatal("GlobalPointer", "process table full");
        }
        registry = createRegistry();
        block.processes[block.processCount++] = {getProcessId(), getProcessCreationTime(),
                                                 reinterpret_cast<std::uint64_t>(registry)};
        if (!exitRemovalRegistered) {
            exitRemovalRegistered = true;
            std::atexit(removeProcessEntry);
        }
    }
    releaseGlobalPointer(open);
    return registry;
}

// Bounded: the table may have been written by another library.
std::uint64_t entryCount(const ObjectRegistry& registry) {
    return registry.count < ObjectRegistry::kCapacity ? registry.count : ObjectRegistry::kCapacity;
}

void* findEntry(ObjectRegistry& registry, const char* name, std::size_t size) {
    const std::uint64_t count = entryCount(registry);
    for (std::uint64_t i = 0; i < count; ++i) {
        ObjectRegistryEntry& entry = registry.entries[i];
        if (std::strncmp(entry.name, name, sizeof entry.name) != 0)
            continue;
        if (entry.size != size)
            fatal("ObjectRegistry", "type mismatch");
        if (!entry.object)
            return nullptr;
        ++entry.references;
        return entry.object;
    }
    return nullptr;
}

void addEntry(ObjectRegistry& registry, const char* name, std::size_t size, void* object) {
    if (registry.count >= ObjectRegistry::kCapacity)
        fatal("ObjectRegistry", "registry full");
    ObjectRegistryEntry& entry = registry.entries[registry.count];
    std::memset(entry.name, 0, sizeof entry.name);
    std::strncpy(entry.name, name, kMaxNameLength);
    entry.size = size;
    entry.references = 1;
    entry.object = object;
    ++registry.count;
}

// True when the entry went with this release.
bool dropEntry(ObjectRegistry& registry, void* object) {
    const std::uint64_t count = entryCount(registry);
    for (std::uint64_t i = 0; i < count; ++i) {
        ObjectRegistryEntry& entry = registry.entries[i];
        if (entry.object != object)
            continue;
        if (--entry.references != 0)
            return false;
        entry = registry.entries[count - 1];
        registry.entries[count - 1] = {};
        registry.count = count - 1;
        return true;
    }
    return false;
}

SingletonRegistryLibrary* bindLibrary() {
    if (libraryFailed.load())
        return nullptr;
    std::string path = "libvyx_singleton_registry.so";
    QZEnvironmentVariables::try_get_env("ZARARAD_SINGLETON_REGISTRY", path, false);
    std::ostringstream errors;
    void* handle = loadLibrary(nullptr, path.c_str(), errors, true);
    if (!handle) {
        std::fprintf(stderr, "%s\n", errors.str().c_str());
        std::fputs("The vyx_singleton_registry dynamic library was not found.\n"
                   "For improved robustness, either copy the library in the executable folder\n"
                   "or set the env. variable ZARARAD_SINGLETON_REGISTRY to the full library path.\n"
                   "WARNING: Continuing without the shared object registry library.\n",
                   stderr);
        libraryFailed.store(true);
        return nullptr;
    }
    auto entry = reinterpret_cast<GetRegistry>(getLibrarySymbol(handle, "vyx_getSingletonRegistry"));
    if (!entry) {
        std::fprintf(stderr, "%s\n", getLastErrorText().c_str());
        std::fputs("Symbols are missing from the vyx_singleton_registry library\n"
                   "Are you using the most updated library? Did you set the correct library path?\n"
                   "If yes, please contact Zararad support.\n"
                   "WARNING: Continuing without the shared object registry library.\n",
                   stderr);
        libraryFailed.store(true);
        return nullptr;
    }
    return new SingletonRegistryLibrary{entry, handle, true};
}

// The optional library's table is locked by its users, not by the library.
template <class Use>
void useLibraryTable(SingletonRegistryLibrary& library, Use use) {
    ObjectRegistry& registry = *library.getRegistry();
    std::lock_guard<std::mutex> table(registry.lock());
    use(registry);
}

bool wantsLibrary() {
    std::string value;
    if (!QZEnvironmentVariables::try_get_env("ZARARAD_USE_SINGLETON_REGISTRY", value, false))
        return true;
    return zt::parseBool(value);
}

} // namespace

PointerBase::PointerBase() : object_(nullptr), library_(nullptr), acquiredSize_(0) {
    if (wantsLibrary())
        library_ = bindLibrary();
}

PointerBase::~PointerBase() { delete library_; }

void PointerBase::acquire(const char* name, std::size_t size) {
    if (!name || std::strlen(name) > kMaxNameLength)
        fatal("ObjectRegistry", "name too long");
    auto findOrCreate = [&](ObjectRegistry& registry) {
        object_ = findEntry(registry, name, size);
        if (object_)
            return;
        object_ = allocatePages(size, PAGE_READ_WRITE);
        if (!object_)
            fatalSystemCallFailure("mmap", true);
        construct(object_);
        addEntry(registry, name, size, object_);
    };
    if (library_) {
        useLibraryTable(*library_, findOrCreate);
    } else {
        std::lock_guard<std::mutex> module(moduleGuard);
        for (;;) {
            if (!cachedRegistry)
                cachedRegistry = attachRegistry();
            ObjectRegistry& registry = *cachedRegistry;
            std::lock_guard<std::mutex> table(registry.lock());
            // Abandoned by the last release in some library: start over with a fresh table.
            if (registry.dead) {
                cachedRegistry = nullptr;
                continue;
            }
            findOrCreate(registry);
            break;
        }
    }
    acquiredName_ = name;
    acquiredSize_ = size;
}

void PointerBase::release(const char* /*name*/, std::size_t /*size*/) {
    if (!object_)
        return;
    auto dropFrom = [&](ObjectRegistry& registry) {
        if (dropEntry(registry, object_)) {
            destroy(object_);
            freePages(object_);
        }
    };
    if (library_) {
        useLibraryTable(*library_, dropFrom);
    } else {
        std::lock_guard<std::mutex> module(moduleGuard);
        if (cachedRegistry) {
            ObjectRegistry& registry = *cachedRegistry;
            std::lock_guard<std::mutex> table(registry.lock());
            dropFrom(registry);
            if (registry.count == 0) {
                removeProcessEntry();
                registry.dead = 1;
            }
        }
    }
    object_ = nullptr;
}

void PointerBase::releaseHeld() { release(acquiredName_.c_str(), acquiredSize_); }

} // namespace ProcessSingleton
