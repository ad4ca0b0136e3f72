#include "framework/component/ProcessObjectTable.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/OSCriticalSection.h"
#include "framework/component/OSServices.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct ProcessObjectEntry {
    void* object;
    const void* owner;
    std::uint64_t references;
};
using ProcessObjectMap = std::unordered_map<std::string, ProcessObjectEntry>;

constexpr std::uint64_t kTableSize = 104;
constexpr std::uint32_t kTableVersion = 1;
constexpr std::uint32_t kTableMagic = 1929;
constexpr std::size_t kImageTokenSize = 7;

} // namespace

// Other libraries read the header before they trust the rest, so its layout is fixed.
struct ProcessObjectTable {
    std::uint64_t size;
    std::uint32_t version;
    std::uint32_t magic;
    // Attachments plus operations in progress; the last decrement of an operation happens
    // outside the lock.
    std::atomic<std::uint64_t> references;
    std::uint8_t closed;
    // Differs between process images: exec keeps the pid and the environment, so a published
    // address may come from the image that was replaced.
    std::uint8_t imageToken[kImageTokenSize];
    alignas(8) unsigned char mapStorage[64];
    CriticalSection lock;

    ProcessObjectMap& map() { return *std::launder(reinterpret_cast<ProcessObjectMap*>(mapStorage)); }
};

static_assert(sizeof(ProcessObjectMap) <= 64, "the map must fit its slot of the header");
static_assert(sizeof(std::atomic<std::uint64_t>) == 8);
static_assert(offsetof(ProcessObjectTable, references) == 16);
static_assert(offsetof(ProcessObjectTable, closed) == 24);
static_assert(offsetof(ProcessObjectTable, mapStorage) == 32);
static_assert(offsetof(ProcessObjectTable, lock) == 96);
static_assert(sizeof(ProcessObjectTable) == kTableSize);

namespace {

// The address of this byte tells the libraries of the process apart.
const char ownerTag = 0;

std::atomic<ProcessObjectTable*> cachedTable{nullptr};
// The table is never freed; this keeps it reachable for leak checkers after the cache is dropped.
ProcessObjectTable* volatile keptTable = nullptr;
std::mutex attachGuard;

bool isTableOfThisImage(const ProcessObjectTable* candidate) {
    if (reinterpret_cast<std::uintptr_t>(candidate) % alignof(ProcessObjectTable) != 0)
        return false;
    unsigned char header[offsetof(ProcessObjectTable, mapStorage)];
    if (!copyReadableMemory(candidate, header, sizeof header))
        return false;
    std::uint64_t size;
    std::uint32_t version, magic;
    std::memcpy(&size, header, 8);
    std::memcpy(&version, header + 8, 4);
    std::memcpy(&magic, header + 12, 4);
    const std::uint64_t token = getProcessImageToken();
    return size == kTableSize && version == kTableVersion && magic == kTableMagic &&
           std::memcmp(header + offsetof(ProcessObjectTable, imageToken), &token, kImageTokenSize) == 0;
}

ProcessObjectTable* attachPublishedTable(const std::string& variable) {
    std::string value;
    if (!QZEnvironmentVariables::try_get_env(variable.c_str(), value, false))
        return nullptr;
    void* address = nullptr;
    int consumed = -1;
    if (std::sscanf(value.c_str(), "%p%n", &address, &consumed) != 1 ||
        consumed != static_cast<int>(value.size()) || !address) {
        std::fprintf(stderr, "ERROR: Invalid environment var %s value: %s", variable.c_str(),
                     value.c_str());
        std::fflush(stderr);
        std::exit(1);
    }
    auto* table = static_cast<ProcessObjectTable*>(address);
    if (!isTableOfThisImage(table))
        return nullptr;
    ++table->references;
    return table;
}

ProcessObjectTable* createTable() {
    auto* table = new ProcessObjectTable{kTableSize, kTableVersion, kTableMagic, {1}, 0, {}, {}, {}};
    const std::uint64_t token = getProcessImageToken();
    std::memcpy(table->imageToken, &token, kImageTokenSize);
    new (table->mapStorage) ProcessObjectMap();
    return table;
}

void forgetIfUnused(ProcessObjectTable* table, std::uint64_t remaining) {
    if (remaining == 0) {
        ProcessObjectTable* expected = table;
        cachedTable.compare_exchange_strong(expected, nullptr);
    }
}

// Holds the table's lock and one reference for the duration of an operation.
class TableOperation {
public:
    explicit TableOperation(ProcessObjectTable* table) : table_(table) {
        table_->lock.lock();
        ++table_->references;
    }
    ~TableOperation() {
        table_->lock.unlock();
        forgetIfUnused(table_, --table_->references);
    }
    TableOperation(const TableOperation&) = delete;
    TableOperation& operator=(const TableOperation&) = delete;

    ProcessObjectTable& table() { return *table_; }

private:
    ProcessObjectTable* table_;
};

// At unload the first library to leave drops the share of the table's creation.
struct TableUnload {
    ~TableUnload() {
        ProcessObjectTable* table = cachedTable.load();
        if (!table)
            return;
        table->lock.lock();
        const bool first = !table->closed;
        table->closed = 1;
        table->lock.unlock();
        if (first)
            forgetIfUnused(table, --table->references);
    }
} tableUnload;

} // namespace

std::string processObjectTableVariable(std::uint64_t processId) {
    return "QZ_SINGLETON_REGISTRY_" + std::to_string(processId);
}

ProcessObjectTable* getProcessObjectTable() {
    if (ProcessObjectTable* table = cachedTable.load())
        return table;
    const std::string variable = processObjectTableVariable(getProcessId());
    ProcessObjectTable* created = nullptr;
    {
        std::lock_guard<std::mutex> guard(attachGuard);
        if (ProcessObjectTable* table = cachedTable.load())
            return table;
        ProcessObjectTable* table = attachPublishedTable(variable);
        if (!table)
            table = created = createTable();
        cachedTable.store(table);
        keptTable = table;
        if (!created)
            return table;
    }
    // Published after the table is cached and the guard left: setting the variable takes the
    // environment lock, which is itself looked up in this table.
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(created));
    QZEnvironmentVariables::set_env_nonempty(variable.c_str(), address);
    return created;
}

void* lookupProcessObject(const std::string& name, bool addReference) {
    TableOperation operation(getProcessObjectTable());
    auto& map = operation.table().map();
    const auto found = map.find(name);
    if (found == map.end())
        return nullptr;
    if (addReference)
        ++found->second.references;
    return found->second.object;
}

void registerProcessObject(const std::string& name, void* object) {
    TableOperation operation(getProcessObjectTable());
    const bool added =
        operation.table().map().insert_or_assign(name, ProcessObjectEntry{object, &ownerTag, 1}).second;
    // Only a new entry holds a share of the table; a replaced one already did.
    if (added)
        ++operation.table().references;
}

bool releaseProcessObject(const std::string& name) {
    TableOperation operation(getProcessObjectTable());
    auto& map = operation.table().map();
    const auto found = map.find(name);
    if (found == map.end() || found->second.references == 0)
        return false;
    if (--found->second.references != 0)
        return false;
    const bool ours = found->second.owner == &ownerTag;
    map.erase(found);
    --operation.table().references;
    return ours;
}
