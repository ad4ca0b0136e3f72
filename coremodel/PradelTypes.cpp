#include "coremodel/PradelTypes.h"

#include "coremodel/PradelCore.h"
#include "coremodel/PradelFactory.h"
#include "coremodel/PradelPorts.h"
#include "framework/corvan/ParameterRows.h"
#include "framework/component/StandardPorts.h"
#include "framework/devud/BusPorts.h"
#include "framework/timing/ClockSignal.h"
#include "framework/runtime/ShimFactory.h"
#include "vuruvi/Dovi.h"

#include <map>
#include <memory>
#include <mutex>

namespace pradel {

namespace {

constexpr int64_t kMax32 = zt::kMax32Bits;
using zt::flagRow;
using zt::intRow;
using zt::textRow;

std::vector<PortSpec> arrays(const std::vector<std::string>& names, PortKind kind, uint32_t count) {
    std::vector<PortSpec> ports;
    for (const std::string& name : names)
        ports.push_back({name, kind, count});
    return ports;
}

std::vector<PortSpec> joined(std::vector<std::vector<PortSpec>> groups) {
    std::vector<PortSpec> all;
    for (auto& group : groups)
        all.insert(all.end(), group.begin(), group.end());
    return all;
}

const ModelType& talvoJ4() {
    static const ModelType type{
        "VYX_Talvo-J4",
        "VyxTalvoJ4CT",
        "Control-processor core",
        {
            intRow("DBGLVL", 0, 1, 1, "0: 2 DWT and 4 FPB comparators, 1: 4 DWT and 8 FPB comparators"),
            intRow("LVL_WIDTH", 3, 8, 3, "Number of bits of interrupt priority"),
            intRow("NUM_IRQ", 1, 240, 32, "Number of user interrupts"),
            intRow("NUM_MPU_REGION", 0, 16, 16, "Number of MPU regions"),
            flagRow("WIC", true, "WIC-mode deep sleep support"),
            intRow("dcache-size", 0, 0x100000, 0x8000, "L1 data cache size in bytes"),
            intRow("icache-size", 0, 0x100000, 0x8000, "L1 instruction cache size in bytes"),
            flagRow("dtcm_enable", false, "Enable the data TCM at reset"),
            flagRow("itcm_enable", false, "Enable the instruction TCM at reset"),
            intRow("dtcm_size", 0, 0x4000, 0x100, "Data TCM size in KB"),
            intRow("itcm_size", 0, 0x4000, 0x100, "Instruction TCM size in KB"),
            intRow("master_id", 0, kMax32, 0, "Master id presented in bus transactions"),
            flagRow("vfp-present", true, "Floating-point support"),
        },
        joined({
            {{"ahbp_m", PortKind::Bus}, {"clk_in", PortKind::Clock}, {"stclk", PortKind::Clock},
             {"ticks", PortKind::InstructionCount}},
            arrays({"poreset", "sysreset", "sysresetreq", "lockup", "intnmi"}, PortKind::Signal, 0),
            {{"intisr", PortKind::Signal, 240}},
        }),
        "devud_m",
        {},
    };
    return type;
}

zt::ComponentFactory* newClusterCoreFactory();

const ModelType& clusterCore() {
    static const ModelType type{
        nullptr,
        "VyxZelvaneK2CT_Core",
        "Application core",
        {
            intRow("l2cache-size", 0, 0x800000, 0x80000, "L2 cache size in bytes"),
            flagRow("semihosting-enable", true, "Enable semihosting SVC traps"),
            intRow("semihosting-A64_SVC", 0, 0xFFFF, 0xF000, "A64 SVC number for semihosting"),
            intRow("semihosting-heap_base", 0, kMax32, 0, "Virtual address of heap base"),
            intRow("semihosting-heap_limit", 0, kMax32, 0x0F000000, "Virtual address of top of heap"),
            intRow("semihosting-stack_base", 0, kMax32, 0x10000000, "Virtual address of base of descending stack"),
            intRow("semihosting-stack_limit", 0, kMax32, 0x0F000000, "Virtual address of stack limit"),
            flagRow("AA64nAA32", true, "Start in AArch64"),
            intRow("RVBAR", 0, kMax32, 0, "Reset vector base address"),
        },
        {},
        "devud_m",
        {},
    };
    return type;
}

std::vector<zt::ChildRow> clusterCores() {
    std::vector<zt::ChildRow> rows;
    static const char* const kNames[] = {"cpu0", "cpu1", "cpu2", "cpu3", "cpu4", "cpu5", "cpu6", "cpu7"};
    for (const char* name : kNames)
        rows.push_back({name, &newClusterCoreFactory, {}});
    return rows;
}

const ModelType& cluster() {
    static const ModelType type{
        zt::kClusterCoreModelName,
        "VyxZelvaneK2CT",
        "Application-processor cluster",
        {
            intRow("NUM_CORES", 1, 8, 8, "Number of cores"),
            intRow("CLUSTER_ID", 0, 0xFFFF, 0, "Cluster id"),
            flagRow("GICDISABLE", false, "Disable the CPU interfaces of the distributor"),
            flagRow("icache-state_modelled", false, "Model the instruction cache state"),
            flagRow("dcache-state_modelled", false, "Model the data cache state"),
            intRow("l3cache-size", 0, 0x4000000, 0x200000, "L3 cache size in bytes"),
        },
        joined({
            {{"event", PortKind::Event}, {"broadcastouter", PortKind::Signal}, {"broadcastcachemaint", PortKind::Signal},
             {"devud_m0", PortKind::Bus}, {"clk_in", PortKind::Clock}, {"sci_m", PortKind::Bus},
             {"cntvalueb", PortKind::Counter}, {"sporeset", PortKind::Signal},
             {"pchannel_cluster", PortKind::PChannel}},
            {{"ticks", PortKind::InstructionCount, 16}, {"cti", PortKind::CrossTrigger, 16},
             {"core_clk_in", PortKind::Clock, 8}},
            arrays({"cfgte", "cfgend", "vinithi", "reset", "cpuporeset"}, PortKind::Signal, 8),
            {{"rvbaraddr", PortKind::Value, 8}, {"pchannel_core", PortKind::PChannel, 8},
             {"cryptodisable", PortKind::Signal, 16}},
            arrays({"CNTPNSIRQ", "CNTPSIRQ", "CNTHVIRQ", "CNTVIRQ", "CNTHPIRQ", "vcpumntirq", "ctidbgirq", "pmuirq",
                    "commirq"},
                   PortKind::Signal, 16),
            {{"gicv3_redistributor_s", PortKind::Redistributor, 16}},
        }),
        nullptr,
        clusterCores(),
    };
    return type;
}

std::vector<std::string> ppiArrays() {
    std::vector<std::string> names;
    for (int n = 0; n < 32; ++n)
        names.push_back("ppi_in_" + std::to_string(n));
    return names;
}

const ModelType& irqmesh() {
    static const ModelType type{
        "Irqmesh",
        "Irqmesh",
        "Interrupt distributor",
        {
            textRow("CPU-affinities", "", "Comma-separated list of the affinities of the CPU interfaces"),
            intRow("ITS-count", 0, 16, 0, "Number of interrupt translation services"),
            intRow("IIDR", 0, kMax32, 0, "Value of GICD_IIDR"),
            intRow("reg-base", 0, kMax32, 0x2F000000, "Base address of the distributor registers"),
            intRow("chip-id", 0, 15, 0, "Chip id"),
            textRow("affinity-width", "0.1.3.1", "Dotted quad of the bit widths of the affinity levels"),
        },
        joined({
            arrays({"reset", "po_reset"}, PortKind::Signal, 0),
            arrays(ppiArrays(), PortKind::Signal, 16),
            {{"spi_in", PortKind::Signal, 960}, {"devud_s", PortKind::Bus}, {"devud_m", PortKind::Bus},
             {"redistributor_m", PortKind::Redistributor, 32}, {"wake_request", PortKind::Signal, 32}},
        }),
        nullptr,
        {},
        true,
    };
    return type;
}

const ModelType& crossTrigger() {
    static const ModelType type{
        "Xtrig8_Component", "Xtrig8_Component", "Cross-trigger matrix", {}, {{"cti", PortKind::CrossTrigger, 32}}, nullptr, {},
    };
    return type;
}

zt::ComponentFactory* newClusterCoreFactory() { return new ComponentFactory(clusterCore()); }

template <class P>
std::unique_ptr<zt::Port> make() {
    return zt::makePort<P>();
}

using PortMaker = std::unique_ptr<zt::Port> (*)();

PortMaker makerOf(PortKind kind) {
    switch (kind) {
    case PortKind::Signal: return &make<zt::Signal>;
    case PortKind::Clock: return &make<zt::ClockSignal>;
    case PortKind::Bus: return &make<pv::Bus>;
    case PortKind::Value: return &make<ValuePort>;
    case PortKind::PChannel: return &make<zt::PChannel>;
    case PortKind::InstructionCount: return &make<InstructionCountPort>;
    case PortKind::CrossTrigger: return &make<CrossTriggerPort>;
    case PortKind::Redistributor: return &make<RedistributorPort>;
    case PortKind::Event: return &make<EventPort>;
    case PortKind::Counter: return &make<CounterClientPort>;
    }
    return &make<zt::Signal>;
}

std::vector<CorvanComponent::Property> propertiesOf(const ModelType& type) {
    return {{"component_name", type.typeName, 0},
            {"component_type", type.coreBusPort ? "Core" : "Other", 0},
            {"description", type.description, 0},
            {"executes_software", type.coreBusPort ? "1" : "0", 0},
            {"has_dovi", type.coreBusPort ? "1" : "0", 0},
            {"version", kLibraryVersion, 0},
            {nullptr, nullptr, 0}};
}

const zt::ComponentBehaviours& coreBehaviours() {
    static const zt::ComponentBehaviours behaviours = [] {
        zt::ComponentBehaviours b;
        b.init = &Core::atInit;
        b.reset = &Core::atReset;
        b.terminate = &Core::atTerminate;
        return b;
    }();
    return behaviours;
}

struct BuiltDescriptor {
    std::vector<CorvanComponent::Property> properties;
    zt::ComponentDescriptor descriptor;
};

} // namespace

const std::vector<const ModelType*>& modelTypes() {
    static const std::vector<const ModelType*> types = {&talvoJ4(), &cluster(), &clusterCore(), &irqmesh(),
                                                        &crossTrigger(), &scriptCoreType()};
    return types;
}

const ModelType* findModelType(const std::string& modelName) {
    for (const ModelType* type : modelTypes())
        if (type->modelName && modelName == type->modelName)
            return type;
    return nullptr;
}

const zt::ComponentDescriptor& descriptorOf(const ModelType& type) {
    static std::mutex lock;
    static std::map<const ModelType*, std::unique_ptr<BuiltDescriptor>> built;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<BuiltDescriptor>& slot = built[&type];
    if (!slot) {
        slot = std::make_unique<BuiltDescriptor>();
        slot->properties = propertiesOf(type);
        zt::ComponentDescriptor& d = slot->descriptor;
        d.type = type.typeName;
        d.properties = slot->properties.data();
        d.parameters = type.parameters;
        for (size_t i = 0; i < d.parameters.size(); ++i)
            d.parameters[i].id = uint32_t(i + 1);
        for (const PortSpec& port : type.ports)
            d.ports.push_back({port.name.c_str(), makerOf(port.kind), port.count});
        d.children = type.children;
        // Cores install their own adaptor; the distributor shows its input levels; the others are
        // not targets.
        d.hasDovi = type.recordsInterrupts;
        if (type.recordsInterrupts) {
            static zt::ComponentBehaviours levels = [] {
                zt::ComponentBehaviours b;
                b.debugRegisters = &describeDistributorRegisters;
                return b;
            }();
            d.behaviours = &levels;
        }
        d.description = type.description;
        if (type.coreBusPort)
            d.behaviours = &coreBehaviours();
    }
    return slot->descriptor;
}

} // namespace pradel
