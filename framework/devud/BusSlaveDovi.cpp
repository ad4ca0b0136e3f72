#include "framework/devud/BusSlaveDovi.h"

#include "framework/component/Banner.h"
#include "framework/component/ComponentFactory.h"

namespace pv {

namespace {

using trace_source_details::source_decl;

const char* const kPhysicalAddress = "Physical address";
const char* const kNonSecure = "Transaction is Non-Secure";

const source_decl kUninitialisedRead{
    "ArchMsg.Warning.uninitialized_data_read",
    "Unwritten data read warning for ACCESSMODE_TRACKED_MEMORY.\nDISPLAY At %{PADDR:x}, %{WIDTH:d}bit read contains "
    "uninitialized bytes in position %{MASK:x}",
    {{"PADDR", kPhysicalAddress},
     {"WIDTH", "Bit width of access"},
     {"MASK", "Set bits indicate uninitialized data in bits [63:0]"},
     {"MASK2", "Set bits indicate uninitialized data in bits [127:64]"}}};

const source_decl kUnmonitoredExclusive{
    "ArchMsg.Warning.unmonitored_exclusive_access",
    "Exclusive access to address not covered by an exclusive monitor.\nDISPLAY Exclusive %{NS:(|non-}secure "
    "%{DIRECTION:(write to|read from)} physical address %{PADDR:x} not covered by an exclusive monitor",
    {{"PADDR", kPhysicalAddress},
     {"NS", kNonSecure},
     {"DIRECTION", "Access direction (read/write)", {{0, "write"}, {1, "read"}}}}};

const source_decl kAtomicAccess{
    "ATOMIC_SLAVE_ACCESS",
    "Information on the atomic operation at slave side.",
    {{"MASTER", "ID of master which initiated the transaction"},
     {"PADDR", kPhysicalAddress},
     {"NS", kNonSecure},
     {"OPERATION", "Type of atomic operation"},
     {"ACCESS_RESULT", "Result of atomic access", {{0, "SUCCESS"}, {1, "READ_FAIL"}, {2, "WRITE_FAIL"}}},
     {"OPERAND_VALUE", "Incoming operand value provided by core"},
     {"COMPARE_VALUE", "Value to be compared with memory by CAS"},
     {"LOAD_VALUE", "Value to be loaded from memory as a result of atomic operation"},
     {"STORE_VALUE", "Value to be stored to memory as a result of atomic operation"}}};

const source_decl kDmi{"DMI_BUS_SLAVE",
                       "Information on DMI memory operations at slave side.",
                       {{"DMI_OPERATION",
                         "DMI Operation",
                         {{CHANNEL_READ_ACCESS_READ, "CHANNEL_READ_ACCESS_READ"},
                          {CHANNEL_READ_ACCESS_WRITE, "CHANNEL_READ_ACCESS_WRITE"},
                          {CHANNEL_WRITE_ACCESS_READ, "CHANNEL_WRITE_ACCESS_READ"},
                          {CHANNEL_WRITE_ACCESS_WRITE, "CHANNEL_WRITE_ACCESS_WRITE"},
                          {CLEAR, "CLEAR"},
                          {SET_STORAGE, "SET_STORAGE"}}},
                        {"ADDRESS", "Adress of DMI operation"},
                        {"SIZE", "Size of DMI operation"},
                        {"STORAGE", "Storage pointer"}}};

BusSlave::BusSlave_Dovi::Bytes bytesOf(const AtomicAccessRecord::Bytes& field) {
    return {field.length, field.bytes};
}

} // namespace

using Dovi = BusSlave::BusSlave_Dovi;

Dovi::warning_uninitialized_data_read_t::warning_uninitialized_data_read_t() : trace_source_t(kUninitialisedRead) {}
Dovi::warning_unmonitored_exclusive_access_t::warning_unmonitored_exclusive_access_t()
    : trace_source_t(kUnmonitoredExclusive) {}
Dovi::atomic_slave_access_t::atomic_slave_access_t() : trace_source_t(kAtomicAccess) {}
Dovi::bus_slave_dmi_t::bus_slave_dmi_t() : trace_source_t(kDmi) {}

Dovi::BusSlave_Dovi(const std::string& instanceName, zt::SimulationContext* context)
    : zt::DoviBase(instanceName, context ? context->getSimulationEngine() : nullptr) {
    setTargetName("DEVudSlave");
    setTargetVersion(zt::versionText().c_str());
    markSetupComplete();
}

Dovi::~BusSlave_Dovi() {
    if (slave_)
        slave_->unregisterDoviInterface("");
}

void Dovi::attachTo(BusSlave& slave) {
    slave_ = &slave;
    slave.registerDoviInterface("", ObtainInterface(vuruvi::Dovi::IFNAME(), 0, nullptr));
    slave.controlPort().populateDoviMap.bind<&zt::Component::populateDoviMap>(&slave);
    const auto setUp = [this](auto& source) {
        source.define();
        componentTrace().registerEventSource(&source);
    };
    setUp(uninitialisedRead);
    setUp(unmonitoredExclusive);
    setUp(atomicAccess);
    setUp(dmi);
}

std::unique_ptr<BusSlaveDebugView> Dovi::make(BusSlave& slave, zt::SimulationContext* context) {
    auto dovi = std::make_unique<BusSlave_Dovi>(slave.getInstanceName(), context);
    dovi->attachTo(slave);
    return dovi;
}

void Dovi::traceDmi(DmiOperation operation, uint64_t address, uint32_t size, uint64_t storage) {
    dmi.fire(operation, address, size, storage);
}

void Dovi::traceAtomicAccess(const AtomicAccessRecord& r) {
    atomicAccess.fire(r.master, r.address, r.nonSecure, r.operation, r.result, bytesOf(r.operand),
                      bytesOf(r.compare), bytesOf(r.load), bytesOf(r.store));
}

void Dovi::traceUninitialisedRead(const UninitialisedReadRecord& r) {
    uninitialisedRead.fire(r.address, r.widthBits, r.mask, r.mask2);
}

void Dovi::traceUnmonitoredExclusive(uint64_t address, bool nonSecure, uint32_t direction) {
    unmonitoredExclusive.fire(address, nonSecure, direction);
}

} // namespace pv
