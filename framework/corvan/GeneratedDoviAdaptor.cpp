#include "framework/corvan/GeneratedDoviAdaptor.h"

#include "framework/corvan/CorvanComponent.h"
#include "framework/debug/ProductVersion.h"

#include <algorithm>
#include <cstring>

namespace zt {

namespace {

using V = AdaptorVersion;
using M = AdaptorMemory;

// Rows that share a version and an extended-features id.
struct RowGroup {
    V version;
    uint32_t extendedFeaturesRegister;
    std::vector<const char*> names;
};

const std::vector<RowGroup>& rowGroups() {
    static const std::vector<RowGroup> groups = {
        {V::Unreleased, 0,
         {"Merrow_DebugUnit", "ClockGate", "ClockSelector", "DummyAPB", "FrequencyProbe", "Zirid1_PLLControl",
          "Zirid3_MemoryElement_Memvar", "Rided4_MCP", "Rided4_SCP", "Zirid_AddrTran", "Tovo2_PowerStateGate",
          "Tovo2_Privileged_to_Secure_Mapper", "Tovo2_Timer", "Tovo3_Board", "LabellerForDX630",
          "MemoryMappedGenericTimer", "OrGate", "DEVudExclusiveSquasher", "DEVudSecureSquasher", "RAMDevice",
          "RD_Halvard_CSS", "Pellix_MemoryElement", "ScalableClockControl", "Temperature", "VisEventRecorder",
          "Direzuzevezaz_sdl2", "WideOrGate_12x4", "WideOrGate"}},
        {V::Unreleased, 1,
         {"Merrow_MCP_SCC", "DisplayMemory", "Kestle_SoC_SOR", "Kestle_sysregs", "Tovo4_SecurityControlUnit",
          "Tovo4_System_Time_Synchronization_Control", "MMC", "NonVolatileCounter", "PIK_Debug", "DX640_SMC",
          "PowerPolicyUnit", "Pellix_SCP_SCC"}},
        {V::Unreleased, 17, {"Rided4_PIK_SCP", "PIK_MCP_Merrow"}},
        {V::Unreleased, 65, {"Tovo4_SystemIdUnit"}},
        {V::Unreleased, 2049, {"PIK_System_Pellix"}},
        {V::Product, 0,
         {"ClockTimerThread64", "ClockTimerThread", "CounterModule", "DX630x4", "IntelStrataFlashJ3", "Labeller",
          "Kaltor_BASE", "MSIRewriter", "MemoryMappedGenericWatchdog", "PS2Keyboard", "PS2Mouse",
          "SMMUv3_FOR_PCIE", "SchedulerThreadEvent", "SchedulerThread", "SwitchedClockControl", "VLSwitch",
          "TestbedGPIOConnector"}},
        {V::Product, 1,
         {"DX140_Uart", "DX220_RTC", "DX310_KMI", "DX520_MCI", "DX750_Daylen", "RandomNumberGenerator",
          "RootKeyStorage", "DX860_Timer", "DX870_Watchdog", "DX880_SysCtrl"}},
        {V::Product, 41, {"Rided4_CSS_Fabrin"}},
        {V::Product, 1021, {"DX410_GPIO"}},
        {V::Product, 4097, {"Merrow_SoC_SCC"}},
        {V::One, 0, {"ZeveDoriduviVORIRUZ"}},
        {V::One, 1, {"Hulmo_Watchdog", "Tovo4_PIK_Cluster", "DX630_DMAC"}},
        {V::One, 9, {"Tovo4_SoC"}},
        {V::Empty, 0, {"Tovo4_RD_Halvard"}},
    };
    return groups;
}

// The types whose rows differ from their group's in more than the name.
const std::vector<GeneratedAdaptorRow>& specialRows() {
    static const std::vector<GeneratedAdaptorRow> rows = {
        {"IntelStrataFlashJ3", V::Product, 0, M::Flash},
        {"RAMDevice", V::Unreleased, 0, M::Ram},
        {"DX630_DMAC", V::One, 1, M::Dmac, 4},
    };
    return rows;
}

std::vector<GeneratedAdaptorRow> buildRows() {
    std::vector<GeneratedAdaptorRow> rows;
    for (const RowGroup& group : rowGroups())
        for (const char* name : group.names)
            rows.push_back({name, group.version, group.extendedFeaturesRegister});
    for (const GeneratedAdaptorRow& special : specialRows())
        for (GeneratedAdaptorRow& row : rows)
            if (std::strcmp(row.targetName, special.targetName) == 0)
                row = special;
    return rows;
}

struct SpaceRow {
    uint32_t id;
    const char* name;
    const char* description;
    bool sizedByDevice;
    std::vector<uint32_t> multiples;
};

const char kRamDescription[] = "RAM content (little-endian for access size > 1 byte)";

std::vector<SpaceRow> spacesOf(AdaptorMemory memory) {
    switch (memory) {
    case M::Flash: return {{1, "ram_contents", kRamDescription, false, {1, 2, 4, 8, 16}}};
    case M::Ram: return {{0, "ram_contents", kRamDescription, true, {1, 2, 4, 8, 16}}};
    case M::Dmac:
        return {{0, "s_mem", "Secure view of memory", false, {1, 2, 4, 8}},
                {1, "ns_mem", "Non-secure view of memory", false, {1, 2, 4, 8}}};
    case M::None: break;
    }
    return {};
}

constexpr uint64_t kFullSpace = 0x100000000ull;
constexpr uint8_t kLittleEndian = 1;

} // namespace

const std::vector<GeneratedAdaptorRow>& generatedAdaptorRows() {
    static const std::vector<GeneratedAdaptorRow> rows = buildRows();
    return rows;
}

const GeneratedAdaptorRow* findGeneratedAdaptorRow(const std::string& targetName) {
    const auto& rows = generatedAdaptorRows();
    auto found = std::find_if(rows.begin(), rows.end(),
                              [&](const GeneratedAdaptorRow& row) { return targetName == row.targetName; });
    return found == rows.end() ? nullptr : &*found;
}

const char* adaptorVersionText(AdaptorVersion version) {
    switch (version) {
    case V::Unreleased: return "unreleased";
    case V::One: return "1.0";
    case V::Product: return kProductVersion;
    case V::Empty: break;
    }
    return "";
}

GeneratedDoviAdaptor::GeneratedDoviAdaptor(const GeneratedAdaptorRow& row, CorvanComponent* component,
                                           ComponentWithPorts* engine, const DebugMemoryBehaviours& memory,
                                           uint64_t ramSize)
    : DoviBase(component ? component->getName() : std::string(), engine), component_(component) {
    addSpaces(row.memory, memory, ramSize);
    setTargetName(row.targetName);
    setTargetVersion(adaptorVersionText(row.version));
    vuruvi::DoviTargetFeatures_t& target = features();
    target.fProfilingAvailable = false;
    target.nExtendedTargetFeaturesRegNumValid = true;
    target.nExtendedTargetFeaturesRegNum = row.extendedFeaturesRegister;
    setPCRegister(row.pcRegister);
}

// Each block gets its delegates before the next block is added.
void GeneratedDoviAdaptor::addSpaces(AdaptorMemory kind, const DebugMemoryBehaviours& behaviours, uint64_t ramSize) {
    std::vector<SpaceRow> spaces = spacesOf(kind);
    // A RAM of size 0 spans the whole 64-bit space (as its bus slave does), not nothing.
    if (ramSize == 0)
        ramSize = ~uint64_t(0);
    for (const SpaceRow& space : spaces) {
        uint64_t size = space.sizedByDevice ? ramSize : kFullSpace;
        AddMemorySpace(space.name, space.description, space.id, 8, size ? size - 1 : 0, false, kLittleEndian);
    }
    for (const SpaceRow& space : spaces) {
        uint64_t size = space.sizedByDevice ? ramSize : kFullSpace;
        DoviMemoryBlock* block = addMemoryBlock(space.id, space.name, space.name, 0xFFFF, 0, size, 0,
                                                vuruvi::DOVI_MEM_ReadWrite, space.multiples);
        if (!block)
            continue;
        block->unitWrite = {behaviours.component, behaviours.write};
        block->unitRead = {behaviours.component, behaviours.read};
    }
}

vuruvi::DoviReturn_t GeneratedDoviAdaptor::DoviXfaceBypass(uint32_t commandLength, const char* command,
                                                           uint32_t maxResponseLength, char* response) {
    if (!command || commandLength == 0)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    const char* rest = nullptr;
    if (!matchBypassCommand(commandLength, command, "GetFeatures", &rest))
        return DoviBase::DoviXfaceBypass(commandLength, command, maxResponseLength, response);
    if (maxResponseLength == 0 || !response)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    std::strncpy(response, kFeatures, maxResponseLength);
    response[maxResponseLength - 1] = '\0';
    return vuruvi::DOVI_STATUS_OK;
}

} // namespace zt
