#include "platform/testtop/TestTop.h"

#include "framework/component/ComponentDescriptor.h"
#include "framework/component/DescriptorComponent.h"
#include "framework/component/DescriptorFactory.h"
#include "framework/debug/DoviBase.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct Storage {
    std::vector<uint8_t> bytes;
};

// The descriptor component has no room of its own, so each memory's bytes live here for the
// component's lifetime.
std::mutex storageLock;
std::map<const zt::DescriptorComponent*, std::unique_ptr<Storage>> storages;

vuruvi::DoviReturn_t readBlock(void* object, uint64_t, uint64_t offset, uint64_t, uint8_t* data, uint32_t size, bool) {
    auto& bytes = static_cast<Storage*>(object)->bytes;
    if (offset + size > bytes.size())
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    std::memcpy(data, bytes.data() + offset, size);
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t writeBlock(void* object, uint64_t, uint64_t offset, uint64_t, const uint8_t* data, uint32_t size,
                                bool) {
    auto& bytes = static_cast<Storage*>(object)->bytes;
    if (offset + size > bytes.size())
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    std::memcpy(bytes.data() + offset, data, size);
    return vuruvi::DOVI_STATUS_OK;
}

void configureMemory(zt::DescriptorComponent& memory, const zt::Params& params) {
    auto storage = std::make_unique<Storage>();
    const int64_t fill = zt::getIntParameter(params, "fill", 0, 0, 255);
    storage->bytes.assign(kTestMemorySize, static_cast<uint8_t>(fill));
    // The adaptor exists from configure on; its own entry is the only one a leaf lists.
    zt::DoviInterfaceMap own;
    memory.populateDoviMap(own, "");
    zt::DoviBase* dovi = own.empty() ? nullptr : dynamic_cast<zt::DoviBase*>(own.begin()->second);
    if (dovi) {
        dovi->AddMemorySpace("Memory", "Test memory", 0, 8, kTestMemorySize - 1, true);
        if (zt::DoviMemoryBlock* block = dovi->addMemoryBlock(0, "RAM", "Test memory", 0xFFFF, 0,
                                                                     kTestMemorySize, 1, vuruvi::DOVI_MEM_ReadWrite,
                                                                     {1, 2, 4, 8})) {
            block->blockRead = {storage.get(), &readBlock};
            block->blockWrite = {storage.get(), &writeBlock};
        }
    }
    std::lock_guard<std::mutex> lock(storageLock);
    storages[&memory] = std::move(storage);
}

void terminateMemory(zt::DescriptorComponent& memory) {
    std::lock_guard<std::mutex> lock(storageLock);
    storages.erase(&memory);
}

const zt::ComponentBehaviours kMemoryBehaviours{nullptr, &configureMemory, nullptr, nullptr, nullptr, &terminateMemory};

const CorvanComponent::Property kMemoryProperties[] = {
    {"component_name", "TestMemory", 0}, {"version", "1.0", 0}, {nullptr, nullptr, 0}};
const zt::ComponentDescriptor kMemory{
    "TestMemory",
    kMemoryProperties,
    {{"fill", vuruvi::DOVI_PARAM_INT, 0, 0, 255, "", "Value of every byte before it is written", false, true, 0x31000001}},
    {},
    {},
    {},
    true,
    "64 KiB of memory",
    &kMemoryBehaviours,
};

const CorvanComponent::Property kTopProperties[] = {
    {"component_name", "Tovo4_RD_Halvard", 0}, {"version", "1.0", 0}, {nullptr, nullptr, 0}};
const zt::ComponentDescriptor kTop{
    "Tovo4_RD_Halvard",
    kTopProperties,
    {},
    {},
    {{"memory", &zt::descriptorFactory<kMemory>, {}}},
    {},
    true,
    "Tovo4_RD_Halvard platform: memory",
};

} // namespace

zt::ComponentFactory* makeTestTopFactory() { return zt::descriptorFactory<kTop>(); }

} // namespace platform
