#include "platform/units/UnitTypes.h"

#include "components/counter/MemoryMappedCounterModule.h"
#include "components/counter/MemoryMappedGenericTimer.h"
#include "components/counter/MemoryMappedGenericWatchdog.h"
#include "components/hostbridge/HostBridge.h"
#include "components/mhu/MessageHandlingUnitV2.h"
#include "components/terminal/TelnetTerminal.h"
#include "components/visualisation/GUIPoll.h"
#include "components/visualisation/VisEventRecorder.h"
#include "components/visualisation/VisualisationComponent.h"
#include "framework/component/Banner.h"
#include "framework/corvan/ComponentTypes.h"
#include "framework/devud/BusDecoder.h"
#include "framework/devud/BusMapper.h"
#include "framework/devud/BusMaster.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/ExclusiveMonitorComponent.h"
#include "framework/devud/WarningMemory.h"
#include "framework/runtime/ShimFactory.h"
#include "framework/timing/AsyncSignal.h"
#include "framework/timing/ClockDivider.h"
#include "framework/timing/ClockTimer.h"
#include "platform/ClockGate.h"
#include "platform/ClockSelector.h"
#include "platform/ClockTimerThread.h"
#include "platform/CounterModule.h"
#include "platform/FrequencyProbe.h"
#include "platform/GeneratedComponent.h"
#include "platform/ScalableClockControl.h"
#include "platform/SchedulerThread.h"
#include "platform/adapters/ClockControls.h"
#include "platform/adapters/MSIRewriter.h"
#include "platform/adapters/OrGates.h"
#include "platform/adapters/RemapAdapters.h"
#include "platform/adapters/SmallDevices.h"
#include "platform/dma/DX630Component.h"
#include "platform/dma/DX630x4.h"
#include "platform/css/ComputeSubsystem.h"
#include "platform/glue/PortRegistry.h"
#include "platform/memories/IntelStrataFlashJ3.h"
#include "platform/memories/RAMDevice.h"
#include "platform/peripherals/DX860Timer.h"
#include "platform/peripherals/DX220Rtc.h"
#include "platform/peripherals/DX410Gpio.h"
#include "platform/peripherals/DX310Kmi.h"
#include "platform/peripherals/Ps2Devices.h"
#include "platform/peripherals/TestbedGpioConnector.h"
#include "platform/peripherals/DX880SysCtrl.h"
#include "platform/peripherals/Watchdog.h"
#include "platform/power/PikDebug.h"
#include "platform/power/PikSystem.h"
#include "platform/power/PowerPolicyUnit.h"
#include "platform/peripherals/DX140Uart.h"
#include "platform/peripherals/DX520MCI.h"
#include "platform/peripherals/MMC.h"
#include "components/vlfilter/VLFilterUnit.h"
#include "platform/socperiph/DisplayMemory.h"
#include "platform/socperiph/KestleSocSor.h"
#include "platform/socperiph/Labeller.h"
#include "platform/socperiph/NonVolatileCounter.h"
#include "platform/socperiph/RandomNumberGenerator.h"
#include "platform/socperiph/RootKeyStorage.h"
#include "platform/socperiph/VLSwitch.h"
#include "platform/units/UnitTables.h"
#include "vuruvi/Dovi.h"

#include <cstdint>
#include <deque>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace Tovo4_RD_Halvard_NMS::units {

namespace {

struct RealType {
    const char* type;
    zt::ComponentFactory* (*make)();
};

template <class F, F* (*Create)()>
zt::ComponentFactory* upcast() {
    return Create();
}

// Models that exist: their factories serve the tables' rows that name them.
const RealType kRealTypes[] = {
    {"ClockGate", &ClockGate_ComponentFactoryClass_new},
    {"ClockSelector", &ClockSelector_ComponentFactoryClass_new},
    {"ClockTimerThread", &ClockTimerThread_ComponentFactoryClass_new},
    {"ClockTimerThread64", &ClockTimerThread64_ComponentFactoryClass_new},
    {"CounterModule", &CounterModule_ComponentFactoryClass_new},
    {"FrequencyProbe", &FrequencyProbe_ComponentFactoryClass_new},
    {"IntelStrataFlashJ3", &IntelStrataFlashJ3_ComponentFactoryClass_new},
    {"RAMDevice", &RAMDevice_ComponentFactoryClass_new},
    {"ScalableClockControl", &ScalableClockControl_ComponentFactoryClass_new},
    {"SchedulerThread", &SchedulerThread_ComponentFactoryClass_new},
    {"SchedulerThreadEvent", &SchedulerThreadEvent_ComponentFactoryClass_new},
    {"pv::BusSlave", &upcast<pv::BusSlaveFactory, &pv::createBusSlaveFactory>},
    {"pv::BusMaster", &upcast<pv::BusMasterFactory, &pv::createBusMasterFactory>},
    {"pv::BusDecoder", &upcast<pv::BusDecoderFactory, &pv::createBusDecoderFactory>},
    {"pv::DEVudMapper", &upcast<pv::DEVudMapperFactory, &pv::createDEVudMapperFactory>},
    {"pv::DEVudModifier", &upcast<pv::DEVudMapperFactory, &pv::createDEVudModifierFactory>},
    {"pv::DEVudModifierx2", &upcast<pv::DEVudMapperFactory, &pv::createDEVudModifierx2Factory>},
    {"pv::DEVudExclusiveMonitor",
     &upcast<pv::DEVudExclusiveMonitorFactory, &pv::createDEVudExclusiveMonitorFactory>},
    {"WarningMemory_NS::WarningMemory", &upcast<WarningMemory_Factory, &createWarningMemoryFactory>},
    {"zt::ClockDivider", &zt::createClockDividerFactory},
    {"zt::ClockTimer", &zt::createClockTimerFactory},
    {"zt::ClockTimer64", &zt::createClockTimer64Factory},
    {"zt::MasterClock", &zt::createMasterClockFactory},
    {"zt::AsyncSignal", &zt::createAsyncSignalFactory},
    {"MHUv2NS::MessageHandlingUnitV2", &createMHUv2ComponentFactory},
    {"GUIPoll", &upcast<visualisation::GUIPollFactory, &visualisation::createGUIPollFactory>},
    {"VisEventRecorder", &VisEventRecorder_ComponentFactoryClass_new},
    {"Visualisation_sdl2", &Visualisation_sdl2_ComponentFactoryClass_new},
    {"DX630_DMAC", &DX630_DMAC_ComponentFactoryClass_new},
    {"DX630x4", &DX630x4_ComponentFactoryClass_new},
    {"DX860_Timer", &DX860_Timer_ComponentFactoryClass_new},
    {"DX880_SysCtrl", &DX880_SysCtrl_ComponentFactoryClass_new},
    {"DX870_Watchdog", &DX870_Watchdog_ComponentFactoryClass_new},
    {"Hulmo_Watchdog", &Hulmo_Watchdog_ComponentFactoryClass_new},
    {"MemoryMappedCounterModule", &MemoryMappedCounterModule_ComponentFactoryClass_new},
    {"MemoryMappedGenericTimer", &MemoryMappedGenericTimer_ComponentFactoryClass_new},
    {"MemoryMappedGenericWatchdog", &MemoryMappedGenericWatchdog_ComponentFactoryClass_new},
    {"TelnetTerminal", &createTelnetTerminalFactory},
    {"DX140_Uart", &DX140_Uart_ComponentFactoryClass_new},
    {"OrGate", &OrGate_ComponentFactoryClass_new},
    {"WideOrGate", &WideOrGate_ComponentFactoryClass_new},
    {"WideOrGate_12x4", &WideOrGate_12x4_ComponentFactoryClass_new},
    {"DEVudExclusiveSquasher", &DEVudExclusiveSquasher_ComponentFactoryClass_new},
    {"DEVudSecureSquasher", &DEVudSecureSquasher_ComponentFactoryClass_new},
    {"Tovo2_Privileged_to_Secure_Mapper", &Tovo2_Privileged_to_Secure_Mapper_ComponentFactoryClass_new},
    {"Tovo2_PowerStateGate", &Tovo2_PowerStateGate_ComponentFactoryClass_new},
    {"Zirid_AddrTran", &Zirid_AddrTran_ComponentFactoryClass_new},
    {"SwitchedClockControl", &SwitchedClockControl_ComponentFactoryClass_new},
    {"Zirid1_PLLControl", &Zirid1_PLLControl_ComponentFactoryClass_new},
    {"Tovo2_Timer", &Tovo2_Timer_ComponentFactoryClass_new},
    {"Temperature", &Temperature_ComponentFactoryClass_new},
    {"Tovo4_System_Time_Synchronization_Control", &Tovo4_System_Time_Synchronization_Control_ComponentFactoryClass_new},
    {"MSIRewriter", &MSIRewriter_ComponentFactoryClass_new},
    {"RD_Halvard_CSS", &RD_Halvard_CSS_ComponentFactoryClass_new},
    {"DX220_RTC", &DX220_RTC_ComponentFactoryClass_new},
    {"DX410_GPIO", &DX410_GPIO_ComponentFactoryClass_new},
    {"TestbedGPIOConnector", &TestbedGPIOConnector_ComponentFactoryClass_new},
    {"DX310_KMI", &DX310_KMI_ComponentFactoryClass_new},
    {"PS2Keyboard", &PS2Keyboard_ComponentFactoryClass_new},
    {"PS2Mouse", &PS2Mouse_ComponentFactoryClass_new},
    {"DX520_MCI", &DX520_MCI_ComponentFactoryClass_new},
    {"MMC", &MMC_ComponentFactoryClass_new},
    {"PowerPolicyUnit", &PowerPolicyUnit_ComponentFactoryClass_new},
    {"PIK_Debug", &PIK_Debug_ComponentFactoryClass_new},
    {"PIK_System_Pellix", &PIK_System_Pellix_ComponentFactoryClass_new},
    {"HostBridge", [] { return createHostBridgeComponentFactory(); }},
    {"NonVolatileCounter", &NonVolatileCounter_ComponentFactoryClass_new},
    {"DisplayMemory", &DisplayMemory_ComponentFactoryClass_new},
    {"RandomNumberGenerator", &RandomNumberGenerator_ComponentFactoryClass_new},
    {"RootKeyStorage", &RootKeyStorage_ComponentFactoryClass_new},
    {"VLSwitch", &VLSwitch_ComponentFactoryClass_new},
    {"VLFilterUnit", &createVLFilterUnitComponentFactory},
    {"Kestle_SoC_SOR", &Kestle_SoC_SOR_ComponentFactoryClass_new},
    {"Labeller", &Labeller_ComponentFactoryClass_new},
    {"LabellerForDX630", &LabellerForDX630_ComponentFactoryClass_new},
};

// The core models come from the core-model library; a library that cannot be loaded leaves
// the child missing, reported with the loader's reason.
const char* const kCoreModelTypes[] = {"VYX_Talvo-J4", "Irqmesh", "Xtrig8_Component", zt::kClusterCoreModelName};

zt::ComponentFactoryMaker coreModelMaker(const std::string& type) {
    return [type]() -> zt::ComponentFactory* {
        try {
            return zt::createShimFactory(type.c_str());
        } catch (const std::exception& error) {
            std::cerr << "error: core model '" << type << "': " << error.what() << std::endl;
            return nullptr;
        }
    };
}

std::vector<std::string> tokens(const char* text) {
    std::vector<std::string> all;
    std::istringstream in(text ? text : "");
    for (std::string token; in >> token;)
        all.push_back(token);
    return all;
}

// A table row the code cannot read is a fault of the table: it stops the registration.
[[noreturn]] void badRow(const std::string& type, const std::string& token, const char* why) {
    throw std::logic_error("unit table row of '" + type + "': '" + token + "' " + why);
}

std::vector<std::pair<std::string, std::string>> splitChildren(const CompositeRow& row) {
    std::vector<std::pair<std::string, std::string>> children;
    for (const std::string& token : tokens(row.children)) {
        size_t colon = token.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == token.size())
            badRow(row.type, token, "is not name:Type");
        children.emplace_back(token.substr(0, colon), token.substr(colon + 1));
    }
    return children;
}

std::vector<zt::PortRow> portRows(const PortTable& table) {
    std::vector<zt::PortRow> rows;
    for (const std::string& token : tokens(table.ports)) {
        size_t colon = token.find(':');
        if (colon == std::string::npos)
            badRow(table.type, token, "is not name:Protocol");
        std::string protocol = token.substr(colon + 1);
        uint32_t count = 0;
        size_t bracket = protocol.find('[');
        if (bracket != std::string::npos) {
            count = static_cast<uint32_t>(std::stoul(protocol.substr(bracket + 1)));
            protocol.resize(bracket);
        }
        const glue::ProtocolEntry* entry = glue::findProtocol(protocol);
        if (!entry)
            badRow(table.type, token, "names no protocol of the catalogue");
        rows.push_back({keepText(token.substr(0, colon)), entry->make, count});
    }
    return rows;
}

zt::ParameterRow compactRow(const ParameterTable& table, const std::string& token) {
    size_t equals = token.find('='), colon = token.rfind(':');
    if (equals == std::string::npos || colon == std::string::npos || colon < equals)
        badRow(table.type, token, "is not name=id:kind");
    const std::string kind = token.substr(colon + 1);
    const uint32_t id = static_cast<uint32_t>(std::stoul(token.substr(equals + 1, colon - equals - 1), nullptr, 0));
    const char* name = keepText(token.substr(0, equals));
    constexpr int64_t kU32 = std::numeric_limits<uint32_t>::max();
    constexpr int64_t kS32Min = std::numeric_limits<int32_t>::min(), kS32Max = std::numeric_limits<int32_t>::max();
    constexpr int64_t kS64Max = std::numeric_limits<int64_t>::max();
    if (kind == "u8")
        return {name, vuruvi::DOVI_PARAM_INT, 0, 0, 0xFF, "0", "", false, false, id};
    if (kind == "u32")
        return {name, vuruvi::DOVI_PARAM_INT, 0, 0, kU32, "0", "", false, false, id};
    if (kind == "s32")
        return {name, vuruvi::DOVI_PARAM_INT, 0, kS32Min, kS32Max, "0", "", false, true, id};
    if (kind == "u64")
        return {name, vuruvi::DOVI_PARAM_INT, 0, 0, kS64Max, "0", "", false, false, id};
    if (kind == "b")
        return {name, vuruvi::DOVI_PARAM_BOOL, 0, 0, 1, "0", "", false, false, id};
    if (kind == "s")
        return {name, vuruvi::DOVI_PARAM_STRING, 0, 0, 0, "", "", false, false, id};
    badRow(table.type, token, "has an unknown kind");
}

std::vector<zt::ParameterRow> parameterRows(const std::string& type) {
    std::vector<zt::ParameterRow> rows;
    for (const auto& [owner, row] : fullParameterRows())
        if (type == owner)
            rows.push_back(row);
    if (!rows.empty())
        return rows;
    for (const ParameterTable& table : parameterTables())
        if (type == table.type)
            for (const std::string& token : tokens(table.rows))
                rows.push_back(compactRow(table, token));
    return rows;
}

struct Registry {
    std::map<std::string, const zt::ComponentDescriptor*> placeholders;
    std::deque<zt::ComponentDescriptor> descriptors;
};

Registry& registry() {
    static Registry r;
    return r;
}

zt::ComponentDescriptor describePlaceholder(const std::string& type) {
    zt::ComponentDescriptor d;
    d.type = keepText(type);
    PropertyValues properties{d.type, ""};
    for (const TargetDescription& description : targetDescriptions()) {
        if (type != description.type)
            continue;
        properties.description = description.description;
        properties.componentType = description.category;
        if (description.productVersion)
            properties.version = keepText(zt::versionText());
    }
    d.properties = standardProperties(properties);
    d.description = properties.description;
    d.parameters = parameterRows(type);
    for (const PortTable& table : portTables())
        if (type == table.type)
            d.ports = portRows(table);
    if (const CompositeRow* composite = findComposite(d.type))
        for (const auto& [name, childType] : splitChildren(*composite))
            d.children.push_back({keepText(name), nullptr, {}, nullptr, keepText(childType)});
    return d;
}

void registerAll() {
    std::set<std::string> real;
    for (const RealType& t : kRealTypes) {
        zt::registerComponentType(t.type, t.make);
        real.insert(t.type);
    }
    for (const char* type : kCoreModelTypes) {
        zt::registerComponentType(type, coreModelMaker(type));
        real.insert(type);
    }
    std::set<std::string> named;
    for (const Unit& u : units())
        for (size_t i = 0; i < u.count; ++i) {
            named.insert(u.rows[i].type);
            for (const auto& child : splitChildren(u.rows[i]))
                named.insert(child.second);
        }
    for (const PortTable& table : portTables())
        named.insert(table.type);
    for (const ParameterTable& table : parameterTables())
        named.insert(table.type);
    for (const TargetDescription& description : targetDescriptions())
        named.insert(description.type);
    Registry& r = registry();
    for (const std::string& type : named) {
        if (real.count(type))
            continue;
        r.descriptors.push_back(describePlaceholder(type));
        r.placeholders[type] = &r.descriptors.back();
        zt::registerPlaceholderType(type, zt::descriptorFactoryMaker(r.descriptors.back()));
    }
}

std::once_flag& registered() {
    static std::once_flag flag;
    return flag;
}

} // namespace

void registerUnitTypes() { std::call_once(registered(), registerAll); }

const zt::ComponentDescriptor* placeholderDescriptor(const std::string& type) {
    registerUnitTypes();
    auto found = registry().placeholders.find(type);
    return found == registry().placeholders.end() ? nullptr : found->second;
}

std::vector<std::string> placeholderTypes() {
    registerUnitTypes();
    std::vector<std::string> names;
    for (const auto& entry : registry().placeholders)
        names.push_back(entry.first);
    return names;
}

std::vector<std::pair<std::string, std::string>> childrenOf(const std::string& type) {
    const CompositeRow* row = findComposite(type.c_str());
    return row ? splitChildren(*row) : std::vector<std::pair<std::string, std::string>>{};
}

} // namespace Tovo4_RD_Halvard_NMS::units
