#include "platform/testtop/TestTop.h"

#include "framework/corvan/ComponentDescriptor.h"
#include "framework/corvan/DescriptorComponent.h"
#include "framework/corvan/DescriptorFactory.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/BusDecoder.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/SlaveMemoryCheckpoint.h"
#include "framework/timing/ClockDivider.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace platform {

namespace {

// The memory's bytes live in its bus slave, so bus masters and the debug view share them and the
// slave withdraws a master's direct pointers whenever a debug write gives a page its own copy.
pv::BusSlaveControl* slaveControl(zt::DescriptorComponent& memory) {
    zt::ComponentBase* slave = memory.child("pvbusslave");
    return slave ? static_cast<pv::BusSlaveControl*>(slave->lookupPort("control")) : nullptr;
}

// A request reaching past the memory is refused whole.
bool fits(uint64_t offset, uint32_t size) { return offset <= kTestMemorySize && size <= kTestMemorySize - offset; }

// Storage is handed out per block of the slave, so a request may take several pieces.
template <bool Write, class Data>
vuruvi::DoviReturn_t copyBlock(void* object, uint64_t offset, Data* data, uint32_t size) {
    if (!fits(offset, size))
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    auto& control = *static_cast<pv::BusSlaveControl*>(object);
    while (size) {
        uint64_t limit = 0;
        const uint8_t* from;
        uint8_t* to;
        if constexpr (Write) {
            from = data;
            to = control.getWriteStorage(offset, &limit);
        } else {
            from = control.getReadStorage(offset, &limit);
            to = data;
        }
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(size, limit - offset));
        std::memcpy(to, from, piece);
        offset += piece;
        data += piece;
        size -= piece;
    }
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t readBlock(void* object, uint64_t, uint64_t offset, uint64_t, uint8_t* data, uint32_t size, bool) {
    return copyBlock<false>(object, offset, data, size);
}

vuruvi::DoviReturn_t writeBlock(void* object, uint64_t, uint64_t offset, uint64_t, const uint8_t* data, uint32_t size,
                                bool) {
    return copyBlock<true>(object, offset, data, size);
}

// The memory's checkpoint saves and restores the slave's bytes; it lives from configure to
// terminate, registered with the memory's debug adaptor, where checkpoints look for it.
std::map<const zt::DescriptorComponent*, std::unique_ptr<DEVudSlaveMemoryCP>>& memoryCheckpoints() {
    static std::map<const zt::DescriptorComponent*, std::unique_ptr<DEVudSlaveMemoryCP>> checkpoints;
    return checkpoints;
}

zt::DoviBase* memoryDovi(zt::DescriptorComponent& memory) {
    zt::DoviInterfaceMap own;
    memory.populateDoviMap(own, "");
    auto found = own.find(memory.getName());
    return found == own.end() ? nullptr : dynamic_cast<zt::DoviBase*>(found->second);
}

void terminateMemory(zt::DescriptorComponent& memory) {
    auto found = memoryCheckpoints().find(&memory);
    if (found == memoryCheckpoints().end())
        return;
    if (zt::DoviBase* dovi = memoryDovi(memory))
        dovi->interfaceRegistry().UnregisterInterface(cp::CheckpointInterface::IFNAME());
    memoryCheckpoints().erase(found);
}

void configureMemory(zt::DescriptorComponent& memory, const zt::Params& params) {
    pv::BusSlaveControl* control = slaveControl(memory);
    if (!control)
        return;
    const uint32_t fill = 0x01010101u * static_cast<uint32_t>(zt::getIntParameter(params, "fill", 0, 0, 255));
    control->setFillPattern(fill, fill);
    control->setAccess(0, kTestMemorySize, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    // The adaptor exists from configure on, under the memory's own name; the bus slave adds none.
    zt::DoviBase* dovi = memoryDovi(memory);
    if (!dovi)
        return;
    auto& checkpoint = memoryCheckpoints()[&memory];
    checkpoint = std::make_unique<DEVudSlaveMemoryCP>(dovi, control);
    dovi->interfaceRegistry().RegisterInterface(cp::CheckpointInterface::IFNAME(), 0, checkpoint.get());
    dovi->AddMemorySpace("Memory", "Test memory", 0, 8, kTestMemorySize - 1, true);
    if (zt::DoviMemoryBlock* block = dovi->addMemoryBlock(0, "RAM", "Test memory", 0xFFFF, 0, kTestMemorySize, 1,
                                                          vuruvi::DOVI_MEM_ReadWrite, {1, 2, 4, 8})) {
        block->blockRead = {control, &readBlock};
        block->blockWrite = {control, &writeBlock};
    }
}

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }
zt::ComponentFactory* busDecoderFactory() { return pv::createBusDecoderFactory(); }

const std::string kMemorySizeText = std::to_string(kTestMemorySize);

const zt::ComponentBehaviours kMemoryBehaviours{nullptr, &configureMemory, nullptr, nullptr, nullptr, &terminateMemory};

const CorvanComponent::Property kMemoryProperties[] = {
    {"component_name", "TestMemory", 0}, {"version", "1.0", 0}, {nullptr, nullptr, 0}};
const zt::ComponentDescriptor kMemory{
    "TestMemory",
    kMemoryProperties,
    {{"fill", vuruvi::DOVI_PARAM_INT, 0, 0, 255, "", "Value of every byte before it is written", false, true, 0x31000001}},
    {{"devud_s", &zt::makePort<pv::Bus>}},
    {{"pvbusslave", &busSlaveFactory, {{"size", kMemorySizeText.c_str(), nullptr}}}},
    {{"devud_s", "pvbusslave.devud_s"}},
    true,
    "64 KiB of memory",
    &kMemoryBehaviours,
};

const CorvanComponent::Property kTopProperties[] = {
    {"component_name", "Tovo4_RD_Halvard", 0}, {"version", "1.0", 0}, {nullptr, nullptr, 0}};
// The master clock comes before the divider so the divider's announcement carries a known rate.
const zt::ComponentDescriptor kTop{
    "Tovo4_RD_Halvard",
    kTopProperties,
    {},
    {{"devud_s", &zt::makePort<pv::Bus>}},
    {{"clock", &zt::createMasterClockFactory, {}},
     {"clockdivider", &zt::createClockDividerFactory, {}},
     {"busdecoder", &busDecoderFactory, {}},
     {"memory", &zt::descriptorFactory<kMemory>, {}}},
    {{"clock.clk_out", "clockdivider.clk_in"},
     {"devud_s", "busdecoder.devud_s"},
     {"busdecoder", "memory.devud_s", zt::ConnectionKind::Range, kTestMemoryBase, kTestMemoryBase + kTestMemorySize - 1}},
    true,
    "Tovo4_RD_Halvard platform: a clock, a bus decoder and memory",
    nullptr,
};

} // namespace

zt::ComponentFactory* makeTestTopFactory() { return zt::descriptorFactory<kTop>(); }

} // namespace platform
