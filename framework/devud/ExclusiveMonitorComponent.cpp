#include "framework/devud/ExclusiveMonitorComponent.h"

#include "framework/corvan/StaticDebugRecords.h"
#include "framework/devud/BusMapper.h"
#include "framework/devud/ExclusiveMonitorCheckpoint.h"

#include <cstring>
#include <map>
#include <vector>

namespace pv {
namespace {

constexpr uint32_t kMaxLog2Granule = 11;

// Target "DEVudExclusiveMonitor" with its eleven parameters.
const zt::ComponentFactory::TargetEntry& targetRecords() { return *zt::staticTargetEntry("DEVudExclusiveMonitor"); }

struct RegisterRow {
    const char* name;
    int32_t bits;
    const char* description;
    const char* field;
    const char* fieldDescription;
    const char* values;
};

const RegisterRow kRegisters[] = {
    {"GLOBAL_MONITOR_MASTER_ID", 64, "Global monitor master id", nullptr, nullptr, nullptr},
    {"GLOBAL_MONITOR_STATE", 1, "Global monitor state", "STATE", "Global monitor state", "Open,Exclusive"},
    {"GLOBAL_MONITOR_ADDRESS", 64, "Global monitor address", nullptr, nullptr, nullptr},
    {"GLOBAL_MONITOR_SECURE_STATE", 1, "Global monitor Secure state", "NS", "Global monitor secure state",
     "Secure,Non Secure"},
    {"GLOBAL_MONITOR_EXTENT", 11, "Global monitor extent in bytes", nullptr, nullptr, nullptr},
};
constexpr int32_t kRegistersPerMonitor = 5;

using trace_source_details::source_decl;

const source_decl kGlobalMonitorSource{
    "GLOBAL_MONITOR",
    "Global monitor activity",
    {{"MASTER_ID", "Indicates the master associated with this monitor"},
     {"STATE", "State of the monitor (Open/Exclusive)", {{0, "Open"}, {1, "Exclusive"}}},
     {"PADDR", "Physical address of the region monitored"},
     {"NS", "Secure state of the region monitored", {{0, "Secure"}, {1, "NonSecure"}}},
     {"SIZE", "Size of the region monitored"},
     {"WIDTH", "Width in bytes of the access which created the exclusive region"},
     {"TRIGGER",
      "Reason the monitor changed state",
      {{0, "ExclusiveStoreSuccess"},
       {1, "ExclusiveStoreFail"},
       {2, "ExclusiveStoreSuccessOther"},
       {3, "StoreSame"},
       {4, "StoreOther"},
       {5, "Reset"},
       {6, "Evicted"},
       {9, "ExclusiveLoad"},
       {7, "FarAtomic"}}}}};

const source_decl kMonitorTransactionSource{
    "MONITOR_TRANSACTION",
    "Transactions observed by the monitor",
    {{"TYPE", "Type of transaction", {{0, "LDREX"}, {1, "STREX"}, {2, "STORE"}}},
     {"MASTER_ID", "Identifies the master of this transaction"},
     {"NS", "Secure state of the transaction", {{0, "Secure"}, {1, "NonSecure"}}},
     {"PADDR", "Physical address of the transaction"},
     {"WIDTH", "Width in bytes of the access"},
     {"DATA", "The data transfered by the transaction"},
     {"RESPONSE", "The transaction result", {{0, "OK"}, {1, "EXOKAY"}, {2, "SLVERR"}, {3, "DECERR"}}}}};

} // namespace

ExclusiveMonitorTraces::ExclusiveMonitorTraces()
    : global(kGlobalMonitorSource), transaction(kMonitorTransactionSource) {
    global.define();
    transaction.define();
}

void ExclusiveMonitorTraces::globalMonitor(uint32_t masterId, bool isOpen, uint64_t address, bool nonSecure,
                                           uint16_t size, uint16_t width, ExclusiveMonitor::Trigger trigger) {
    if (global.isActive())
        global.fire(masterId, isOpen ? 0 : 1, address, nonSecure, size, width, trigger);
}

void ExclusiveMonitorTraces::monitorTransaction(ExclusiveMonitor::TransactionType type, uint32_t masterId,
                                                bool nonSecure, uint64_t address, uint16_t width, uint64_t data,
                                                uint8_t response) {
    if (transaction.isActive())
        transaction.fire(type, masterId, nonSecure, address, width, data, response);
}

DEVudExclusiveMonitorDovi::DEVudExclusiveMonitorDovi(const std::string& name, zt::SimulationContext* context,
                                                     uint32_t monitors, uint64_t extent)
    : qz::DoviInterface(name, context), numberOfMonitors(int32_t(monitors)), extent(extent) {
    for (int32_t i = 0; i < numberOfMonitors; ++i) {
        beginRegisterGroup("GLOBAL_MONITOR_" + std::to_string(i), {this, &readRegister}, {this, &ignoreWrite}, false);
        for (int32_t k = 0; k < kRegistersPerMonitor; ++k) {
            const RegisterRow& row = kRegisters[k];
            addRegister(row.name, kRegistersPerMonitor * i + k, row.bits, row.description, 0, 0);
            if (row.field)
                addSymbolField(row.field, 0, 1, row.fieldDescription, row.values, 0);
        }
    }
}

int32_t DEVudExclusiveMonitorDovi::readRegister(void* object, int32_t key, void* buffer, size_t capacity, bool) {
    auto* self = static_cast<DEVudExclusiveMonitorDovi*>(object);
    if (!self->debugInterface || capacity < sizeof(uint64_t) || key < 0)
        return 0;
    const uint32_t index = uint32_t(key / kRegistersPerMonitor);
    uint64_t value = 0;
    switch (key % kRegistersPerMonitor) {
    case 0: value = self->debugInterface->getMasterId(index); break;
    case 1: value = self->debugInterface->isExclusive(index); break;
    case 2: value = self->debugInterface->getAddress(index); break;
    case 3: value = self->debugInterface->isNonSecure(index); break;
    default: value = self->extent; break;
    }
    std::memcpy(buffer, &value, sizeof(value));
    return 0;
}

DEVudExclusiveMonitor::DEVudExclusiveMonitor(const std::string& instanceName, zt::SimulationContext* context,
                                             const zt::Params& params)
    : zt::Component(instanceName, context) {
    DEVudMapperFactory* factory = createDEVudModifierFactory();
    busMapper = static_cast<DEVudMapper*>(factory->instantiate(makeChildName("bus_mapper"), context, zt::Params()));
    factory->release();
    addSubcomponent(std::unique_ptr<zt::ComponentBase>(busMapper));
    publishPort("devud_s", devud_s);
    publishPort("devud_m", devud_m);
    publishPort("excl_cleared", excl_cleared);
    control.remap.bind<&DEVudExclusiveMonitor::remap>(this);
    controlPort().reset.bind(this, [](void* self, int32_t) {
        if (auto* m = static_cast<DEVudExclusiveMonitor*>(self)->model.get())
            m->resetMonitors();
    });
    devud_s.connect(busMapper->devud_s);
    busMapper->devud_m[0]->connect(devud_m);
    busMapper->control.connect(control);

    ExclusiveMonitor::Configuration config;
    readParameters(params, config);
    const uint64_t extent = config.log2_granule_size > 63 ? 0 : uint64_t(1) << config.log2_granule_size;
    dovi = std::make_unique<DEVudExclusiveMonitorDovi>(instanceName, context, config.number_of_monitors, extent);
    model = ExclusiveMonitor::Impl::create(config, this);
    if (model) {
        checkpoint = std::make_unique<ExclusiveMonitorCheckpointInterface>(dovi.get(), *model);
        dovi->interfaceRegistry().RegisterInterface(cp::CheckpointInterface::IFNAME(), 0, checkpoint.get());
        dovi->setDebugInterface(model->getDebugInterface());
        model->setTraceSink(&traceSources);
    }
    dovi->componentTrace().registerEventSource(&traceSources.global);
    dovi->componentTrace().registerEventSource(&traceSources.transaction);
    std::map<std::string, std::string> values(params.begin(), params.end());
    dovi->setupParameters(targetRecords().parameterInfos, targetRecords().parameterCount, values);
    registerDoviInterface("", dovi.get());
}

DEVudExclusiveMonitor::~DEVudExclusiveMonitor() {
    unregisterDoviInterface("");
    if (checkpoint)
        dovi->interfaceRegistry().UnregisterInterface(cp::CheckpointInterface::IFNAME());
    checkpoint.reset();
    model.reset();
}

void DEVudExclusiveMonitor::readParameters(const zt::Params& params, ExclusiveMonitor::Configuration& c) {
    using zt::Params;
    enable_component = Params::getOr<bool>(params, "enable_component", true);
    c.number_of_monitors = Params::getOr<unsigned int>(params, "number_of_monitors", 8);
    uint32_t log2 = Params::getOr<unsigned int>(params, "log2_granule_size", 0);
    if (log2 > kMaxLog2Granule) {
        printMessagef(zt::kSeverityWarning, "log2_granule_size %u is outside 0..%u; using %u.\n", log2,
                      kMaxLog2Granule, kMaxLog2Granule);
        log2 = kMaxLog2Granule;
    }
    c.setLog2GranuleSize(log2);
    c.match_access_width = Params::getOr<bool>(params, "match_access_width", false);
    c.clear_on_store_from_same_master = Params::getOr<bool>(params, "monitor_non_excl_stores", false);
    c.clear_on_atomic_from_same_master =
        Params::getOr<bool>(params, "exclusive_monitor_clear_on_atomic_from_same_master", true);
    c.match_secure_state = Params::getOr<bool>(params, "match_secure_state", true);
    c.shareability_domain = int32_t(Params::getOr<unsigned int>(params, "shareability_domain", 3));
    c.apply_access_width_criteria_to_non_excl_stores =
        Params::getOr<bool>(params, "apply_access_width_criteria_to_non_excl_stores", true);
    c.clear_on_stex_address_mismatch = Params::getOr<bool>(params, "clear_on_strex_address_mismatch", true);
    const uint32_t level = Params::getOr<unsigned int>(params, "monitor_access_level", 0);
    c.monitor_access_level = level == 1 || level == 2 ? int32_t(level) : 0;
    c.clear_on_stex_success = true;
    const std::string problems = c.enforceRanges();
    if (!problems.empty())
        printMessagef(zt::kSeverityWarning, "%s\n", problems.c_str());
}

uint32_t DEVudExclusiveMonitor::remap(RemapRequest& request) {
    if (request.pageAddressOptional)
        request.keepPageAddress = true;
    if (enable_component && model)
        model->hookTransaction(request);
    return 0;
}

void DEVudExclusiveMonitor::monitorCleared(uint32_t, uint64_t, uint32_t, bool, bool) {
    excl_cleared.setValue(zt::Signal::Set);
    excl_cleared.setValue(zt::Signal::Clear);
}

zt::ComponentBase* DEVudExclusiveMonitorFactory::instantiate(const std::string& instanceName,
                                                             zt::SimulationContext* context, const zt::Params& params) {
    return new DEVudExclusiveMonitor(instanceName, context, params);
}

void DEVudExclusiveMonitorFactory::buildTargetInfos() { addTargetInfo(targetRecords(), ""); }

DEVudExclusiveMonitorFactory* createDEVudExclusiveMonitorFactory() { return new DEVudExclusiveMonitorFactory(); }

} // namespace pv
