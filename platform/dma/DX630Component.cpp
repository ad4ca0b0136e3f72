#include "platform/dma/DX630Component.h"

#include "framework/corvan/DebugDescriptions.h"

#include "framework/component/Banner.h"
#include "framework/corvan/GeneratedDoviAdaptor.h"
#include "framework/debug/DoviTables.h"
#include "framework/devud/BusMaster.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/TransactionGenerator.h"
#include "platform/ClockTimerThread.h"
#include "platform/filters/FilterRows.h"

#include <cstdio>
#include <cstring>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using P = proto::DX630CppToRuma;
constexpr int64_t kLowest = INT64_MIN;
constexpr int64_t kHighest = INT64_MAX;
constexpr const char* kType = "DX630_DMAC";

Component__DX630_DMAC& dmac(zt::DescriptorComponent& c) { return static_cast<Component__DX630_DMAC&>(c); }

// --- Parameters ---

// Bounded values are kept signed so that a negative text clamps to the minimum; their ranges
// keep them non-negative, so they read back as the unsigned 32-bit fields they are.
zt::ParameterRow integer(const char* name, uint32_t id, int64_t value, const char* text, const char* description,
                         bool runTime = false, int64_t minimum = kLowest, int64_t maximum = kHighest) {
    const bool bounded = minimum != kLowest;
    return {name, vuruvi::DOVI_PARAM_INT, value, minimum, maximum, text, description, runTime, bounded, id,
            bounded ? zt::ParameterStorage::S32 : zt::ParameterStorage::U32};
}
zt::ParameterRow flag(const char* name, uint32_t id, bool value, const char* description, bool runTime) {
    return {name, vuruvi::DOVI_PARAM_BOOL, value, kLowest, kHighest, value ? "true" : "false", description, runTime,
            false, id, zt::ParameterStorage::Bool};
}

std::vector<zt::ParameterRow> parameterRows() {
    std::vector<zt::ParameterRow> rows = {
        integer("fifo_size", 0x10000125, 16, "16", "Channel FIFO size in bytes"),
        integer("max_transfer", 0x10000126, 256, "256", "Largest atomic transfer"),
        flag("generate_clear", 0x10000127, false, "Generate clear response", false),
        integer("activate_delay", 0x10000128, 0, "0", "request delay", true),
        {"revision", vuruvi::DOVI_PARAM_STRING, 0, kLowest, kHighest, "r0p0", "revision ID", false, false, 0x10000129,
         zt::ParameterStorage::String},
        integer("p_max_irqs", 0x1000012A, 32, "32", "number of interrupts", false, 0, 32),
        integer("p_buffer_depth", 0x1000012B, 16, "16", "buffer depth"),
        integer("p_lsq_read_size", 0x1000012C, 4, "4", "LSQ read buffer depth"),
        integer("p_lsq_write_size", 0x1000012D, 4, "4", "LSQ write buffer depth"),
        integer("p_read_issuing_capability", 0x1000012E, 1, "1", "AXI read issuing capability"),
        integer("p_write_issuing_capability", 0x1000012F, 1, "1", "AXI write issuing capability"),
        integer("p_axi_bus_width_param", 0x10000130, 32, "32", "AXI bus width", false, 32, 128),
        integer("p_cache_line_words", 0x10000131, 1, "1", "number of words in a cache line"),
        integer("p_cache_lines", 0x10000132, 1, "1", "number of cache lines"),
        integer("p_max_channels", 0x10000133, 8, "8", "virtual channels"),
        flag("p_controller_nsecure", 0x10000124, false, "Controller non-secure at reset (boot_manager_ns)", true),
        integer("p_irq_nsecure", 0x10000134, 0, "0x00000000", "Interrupts non-secure at reset", true),
        flag("p_periph_nsecure", 0x10000135, false, "Peripherals non-secure at reset", true),
        flag("p_controller_boots", 0x10000123, true, "DMA boots from reset", true),
        integer("p_reset_pc", 0x10000136, 0x60000000, "0x60000000", "DMA PC at reset", true),
        integer("p_max_periph", 0x10000137, 32, "32", "number of peripheral interfaces"),
    };
    // The pattern row: one request-acceptance value per peripheral interface.
    for (uint32_t n = 0; n < 32; ++n)
        rows.push_back(integer(keepText("p_perip_request_acceptance_" + std::to_string(n)), 0x10000138 + n, 2, "2",
                               keepText("Peripheral " + std::to_string(n) + " request acceptance")));
    return rows;
}

// --- The debugger's register view ---

// A view row: one register, or `count` of them `stride` apart whose names and descriptions take
// the instance number for "%u". Writes to a read-only row would be ignored by the engine.
struct ViewRow {
    uint32_t offset;
    const char* name;
    const char* description;
    bool readOnly = true;
    uint32_t count = 1;
    uint32_t stride = 0;
};

const ViewRow kViewRows[] = {
    {0x000, "DS", "DMA Manager Status Register"},
    {0x004, "DPC", "DMA Program Counter Register"},
    {0x020, "INTEN", "Interrupt Enable register", false},
    {0x024, "ES", "Event-Interrupt Raw Status Register"},
    {0x028, "INTSTATUS", "Interrupt Status Register"},
    {0x02C, "INTCLR", "Interrupt clear Register", false},
    {0x030, "FSM", "Fault Status DMA Manager Register"},
    {0x034, "FSC", "Fault Status DMA channel Register"},
    {0x038, "FTM", "Fault Type DMA Manager Register"},
    {0x040, "FTC%u", "Fault type for DMA channel %u", true, 8, 4},
    {0x100, "CS%u", "Channel status for DMA channel %u", true, 8, 8},
    {0x104, "CPC%u", "Channel PC for DMA channel %u", true, 8, 8},
    {0x400, "SA_%u", "Source address for DMA channel %u", true, 8, 0x20},
    {0x404, "DA_%u", "Destination address for DMA channel %u", true, 8, 0x20},
    {0x408, "CC_%u", "Channel control for DMA channel %u", true, 8, 0x20},
    {0x40C, "LC0_%u", "Loop counter 0 for DMA channel %u", true, 8, 0x20},
    {0x410, "LC1_%u", "Loop counter 1 for DMA channel %u", true, 8, 0x20},
    {0xD00, "DBGSTATUS", "Debug Status Register"},
    {0xD04, "DBGCMD", "Debug Command Register", false},
    {0xD08, "DBGINST0", "Debug Instruction-0 Register", false},
    {0xD0C, "DBGINST1", "Debug Instruction-1 Register", false},
    {0xFE0, "periph_id_%u", "Peripheral Identification Register %u", true, 4, 4},
    {0xFF0, "corlet_id_%u", "Component Identification Register %u", true, 4, 4},
};

std::string numbered(const char* pattern, uint32_t n) {
    std::string text = pattern;
    const size_t at = text.find("%u");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(n));
    return text;
}

vuruvi::DoviReturn_t viewRead(void* self, uint32_t id, uint64_t* words, bool) {
    words[0] = static_cast<Component__DX630_DMAC*>(self)->engine().readRegister(id, false);
    return vuruvi::DOVI_STATUS_OK;
}
vuruvi::DoviReturn_t viewWrite(void* self, uint32_t id, uint64_t* words, bool) {
    static_cast<Component__DX630_DMAC*>(self)->engine().writeRegister(id, static_cast<uint32_t>(words[0]), false);
    return vuruvi::DOVI_STATUS_OK;
}

void describeRegisters(zt::DescriptorComponent& c, zt::DebugRegisterTables& tables) {
    std::vector<zt::DoviRegisterTableEntry>& registers = tables.registers;
    std::vector<zt::DoviRegisterDelegates>& delegates = tables.delegates;
    auto& component = dmac(c);
    uint32_t slot = 0;
    for (const ViewRow& row : kViewRows)
        for (uint32_t i = 0; i < row.count; ++i) {
            zt::DoviRegisterDescription d;
            d.name = numbered(row.name, i);
            d.groups = "Default";
            d.id = row.offset + i * row.stride;
            d.display = d.name == "DPC" ? vuruvi::DOVI_REGTYPE_PC : vuruvi::DOVI_REGTYPE_HEX;
            d.description = numbered(row.description, i);
            d.attribute = row.readOnly ? vuruvi::DOVI_REG_READ_ONLY : vuruvi::DOVI_REG_READ_WRITE;
            registers.push_back({d, true});
            zt::DoviRegisterDelegates access;
            access.value = const_cast<uint32_t*>(&component.registerSlots()[slot++]);
            access.wordRead = {&component, &viewRead};
            access.wordWrite = {&component, &viewWrite};
            delegates.push_back(access);
        }
}

// --- The debugger's memory views ---

int32_t memoryRead(void* self, uint32_t space, uint32_t, uint64_t offset, uint32_t mausPerUnit, uint64_t* values,
                   bool, const zt::DoviMemoryAccess&) {
    return static_cast<Component__DX630_DMAC*>(self)->debugMemoryRead(space, offset, mausPerUnit, values);
}
int32_t memoryWrite(void* self, uint32_t space, uint32_t, uint64_t offset, uint32_t mausPerUnit, uint64_t* values,
                    bool, const zt::DoviMemoryAccess&) {
    return static_cast<Component__DX630_DMAC*>(self)->debugMemoryWrite(space, offset, mausPerUnit, values);
}

zt::DebugMemoryBehaviours memoryBehaviours(zt::DescriptorComponent& c) { return {&c, &memoryRead, &memoryWrite}; }

// --- The descriptor ---

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { dmac(c).onInit(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.reset = [](zt::DescriptorComponent& c, int32_t) { dmac(c).onReset(); };
    b.debugRegisters = &describeRegisters;
    b.debugMemory = &memoryBehaviours;
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }
zt::ComponentFactory* busMasterFactory() { return pv::createBusMasterFactory(); }

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Vyx Corlet DMA Controller(DX630)";
    PropertyValues properties{kType, d.description};
    properties.componentType = "SystemIP";
    properties.version = keepText(zt::versionText());
    d.properties = standardProperties(properties);
    d.parameters = parameterRows();
    d.ports = {{"devud_s", &zt::makePort<pv::Bus>},
               {"devud_s_ns", &zt::makePort<pv::Bus>},
               {"clk_in", &zt::makePort<ClockSignal_93>},
               {"reset_in", &zt::makePort<Signal_93>},
               {"devud_m", &zt::makePort<pv::Bus>},
               {"irq_master_port", &zt::makePort<Signal_93>, 32},
               {"irq_abort_master_port", &zt::makePort<Signal_93>},
               {"engine_callback_port", &zt::makePort<DX630CppToRuma_93>, 0, true},
               {"device_s_port", &zt::makePort<PVDevice_93>, 0, true},
               {"device_ns_port", &zt::makePort<PVDevice_93>, 0, true},
               {"timer_callback_port", &zt::makePort<TimerCallback_93>, 0, true},
               {"timer_control_port", &zt::makePort<TimerControl_93>, 0, true},
               {"busmaster_control_port", &zt::makePort<PVTransactionMaster_93>, 0, true},
               {"slave_s_control_port", &zt::makePort<DEVudSlaveControl_93>, 0, true},
               {"slave_ns_control_port", &zt::makePort<DEVudSlaveControl_93>, 0, true}};
    d.children = {{"busslave", &busSlaveFactory, childFilterSettings(kType, "busslave"), childFilter(kType, "busslave")},
                  {"busslave_ns", &busSlaveFactory, childFilterSettings(kType, "busslave_ns"),
                   childFilter(kType, "busslave_ns")},
                  {"busmaster", &busMasterFactory, {}},
                  {"timer", &ClockTimerThread_ComponentFactoryClass_new, {}}};
    d.connections = {{"devud_s", "busslave.devud_s"},
                     {"devud_s_ns", "busslave_ns.devud_s"},
                     {"busslave.device", "device_s_port"},
                     {"busslave_ns.device", "device_ns_port"},
                     {"busmaster.devud_m", "devud_m"},
                     {"clk_in", "timer.clk_in"},
                     {"timer.timer_callback", "timer_callback_port"},
                     {"timer_control_port", "timer.timer_control"},
                     {"busmaster_control_port", "busmaster.control"},
                     {"slave_s_control_port", "busslave.control"},
                     {"slave_ns_control_port", "busslave_ns.control"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kDX630_DMAC = describe();

// The register traces' offsets carry the engine's 92 register names, in table order.
std::vector<std::pair<int32_t, const char*>> registerNames() {
    std::vector<std::pair<int32_t, const char*>> names;
    for (const auto& row : qz_dx630::DMAC::kRegisters)
        for (uint32_t i = 0; i < row.count; ++i) {
            const uint32_t offset = row.offset + i * row.stride;
            names.emplace_back(int32_t(offset), keepText(qz_dx630::DMAC::registerName(offset)));
        }
    return names;
}

const trace_source_details::source_decl& registerTraceDecl(bool read) {
    static const trace_source_details::source_decl kRead{"register_read",
                                                         "A register read occurred.",
                                                         {{"ns", "The security state of the access."},
                                                          {"offset", "The offset of the register access.",
                                                           registerNames()},
                                                          {"error", "An error is being returned."},
                                                          {"data", "The data returned if not an error."}}};
    static const trace_source_details::source_decl kWrite{"register_write",
                                                          "A register write occurred",
                                                          {{"ns", "The security state of the access."},
                                                           {"offset", "The offset of the register access.",
                                                            registerNames()},
                                                           {"error", "An error is being returned."},
                                                           {"data", "The write data set if not an error."}}};
    return read ? kRead : kWrite;
}

} // namespace

// --- Engine trace sources ---

EngineTraceSource::EngineTraceSource(const qz_dx630::TraceSourceRow& row) : zt::EventSourceBase("", ""), row_(row) {}

void EngineTraceSource::define() {
    if (!*getName())
        setName(row_.name);
    if (!*getDescription())
        setDescription(row_.description);
    if (getNumberOfFields() != 0)
        return;
    for (const qz_dx630::TraceFieldRow& f : row_.fields) {
        const uint32_t kind = !f.labels.empty() ? zt::kFieldEnum : f.boolean ? zt::kFieldBool : zt::kFieldUnsigned;
        const uint32_t index = addField(f.name, f.description, kind, f.bytes, f.bytes);
        for (const qz_dx630::TraceLabel& label : f.labels)
            addEnumElement(index, label.value, label.text);
    }
}

void EngineTraceSource::fire(const uint64_t* v, size_t count) {
    switch (count) {
    case 0: emit(); break;
    case 1: emit(v[0]); break;
    case 2: emit(v[0], v[1]); break;
    case 3: emit(v[0], v[1], v[2]); break;
    case 4: emit(v[0], v[1], v[2], v[3]); break;
    case 5: emit(v[0], v[1], v[2], v[3], v[4]); break;
    case 6: emit(v[0], v[1], v[2], v[3], v[4], v[5]); break;
    default: emit(v[0], v[1], v[2], v[3], v[4], v[5], v[6]); break;
    }
}

// --- Generators ---

// A channel's or a fetch's bus generator as the engine sees it.
class Component__DX630_DMAC::BusGenerator final : public qz_dx630::Generator {
public:
    explicit BusGenerator(pv::TransactionGenerator* generator) : generator_(generator) {}
    ~BusGenerator() { delete generator_; }
    BusGenerator(const BusGenerator&) = delete;
    BusGenerator& operator=(const BusGenerator&) = delete;

    bool read(uint32_t address, uint32_t sizeCode, uint32_t& value) override {
        value = 0;
        return generator_ && generator_->read(address, int32_t(sizeCode), &value, false, nullptr);
    }
    bool write(uint32_t address, uint32_t sizeCode, uint32_t value) override {
        return generator_ && generator_->write(address, int32_t(sizeCode), &value, false, nullptr);
    }
    void setDefaultAttributes(uint32_t attributes, uint32_t masterId) override {
        if (!generator_)
            return;
        pv::TransactionAttributes a;
        a.attributes = attributes;
        a.master_id = masterId;
        generator_->setTransactionAttributes(a);
    }
    void setMasterId(uint32_t id) {
        if (generator_)
            generator_->setMasterID(id);
    }

private:
    pv::TransactionGenerator* generator_;
};

uint8_t dx630RevisionCode(const std::string& revision) {
    static const char* const kKnown[] = {"r0p0", "r1p0", "r1p1", "r1p2"};
    for (uint8_t i = 0; i < 4; ++i)
        if (revision == kKnown[i])
            return static_cast<uint8_t>(i << 4 | 0x4);
    std::printf(" Unknown revision string %s for DX630\n", revision.c_str());
    std::fflush(stdout);
    return 0xFF;
}

// --- The component ---

const zt::ComponentDescriptor& Component__DX630_DMAC::descriptor() { return kDX630_DMAC; }

Component__DX630_DMAC::Component__DX630_DMAC(const std::string& instanceName, zt::SimulationContext* context,
                                             const zt::Params& params)
    : zt::DescriptorComponent(kDX630_DMAC, instanceName.c_str(), context, params),
      registerRead_(registerTraceDecl(true)),
      registerWrite_(registerTraceDecl(false)) {
    for (const qz_dx630::TraceSourceRow& row : qz_dx630::traceSources())
        engineTraces_.push_back(std::make_unique<EngineTraceSource>(row));

    callbackPort_ = static_cast<DX630CppToRuma_93*>(internalPort("engine_callback_port"));
    timerControl_ = static_cast<TimerControl_93*>(internalPort("timer_control_port"));
    auto& callback = *callbackPort_;
    callback[P::message_printer].bind<&Component__DX630_DMAC::printMessage>(this);
    callback[P::wakeup_in_ticks].bind<&Component__DX630_DMAC::setTimer>(this);
    callback[P::cancel_wakeup_timer].bind<&Component__DX630_DMAC::cancelTimer>(this);
    callback[P::update_abort].bind<&Component__DX630_DMAC::driveAbort>(this);
    callback[P::update_irq].bind<&Component__DX630_DMAC::driveIrq>(this);

    using D = proto::PVDevice;
    auto& secure = *static_cast<PVDevice_93*>(internalPort("device_s_port"));
    secure[D::read].bind<&Component__DX630_DMAC::readAccess<false>>(this);
    secure[D::write].bind<&Component__DX630_DMAC::writeAccess<false>>(this);
    secure[D::debugRead].bind<&Component__DX630_DMAC::readAccess<false>>(this);
    secure[D::debugWrite].bind<&Component__DX630_DMAC::writeAccess<false>>(this);
    auto& nonSecure = *static_cast<PVDevice_93*>(internalPort("device_ns_port"));
    nonSecure[D::read].bind<&Component__DX630_DMAC::readAccess<true>>(this);
    nonSecure[D::write].bind<&Component__DX630_DMAC::writeAccess<true>>(this);
    nonSecure[D::debugRead].bind<&Component__DX630_DMAC::readAccess<true>>(this);
    nonSecure[D::debugWrite].bind<&Component__DX630_DMAC::writeAccess<true>>(this);

    (*static_cast<TimerCallback_93*>(internalPort("timer_callback_port")))[proto::TimerCallback::signal]
        .bind<&Component__DX630_DMAC::heartBeat>(this);
    portAs<Signal_93>(*this, "reset_in")[proto::Signal::setValue].bind<&Component__DX630_DMAC::onResetIn>(this);
    serveRegisterWindows();
}

Component__DX630_DMAC::~Component__DX630_DMAC() = default;

// --- Register accesses ---

void Component__DX630_DMAC::serveRegisterWindows() {
    using C = proto::DEVudSlaveControl;
    for (const char* name : {"slave_s_control_port", "slave_ns_control_port"}) {
        auto& control = *static_cast<DEVudSlaveControl_93*>(internalPort(name));
        if (control[C::setAccess].isBound())
            control[C::setAccess](0, 0xFFF, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
    }
}

template <bool NonSecure>
pv::Tx_Result Component__DX630_DMAC::readAccess(pv::ReadTransaction tx) {
    const uint32_t offset = static_cast<uint32_t>(tx.address);
    if (tx.payload->width_log2 != 2 || (offset & 3) != 0) {
        registerRead_.fire(NonSecure, offset & 0xFFF, true, kRefusedData);
        return pv::Tx_Result::SLVERR;
    }
    const uint32_t value = engine_.readRegister(offset, NonSecure);
    registerRead_.fire(NonSecure, offset & 0xFFF, false, value);
    return tx.setReturnData32(value);
}

template <bool NonSecure>
pv::Tx_Result Component__DX630_DMAC::writeAccess(pv::WriteTransaction tx) {
    const uint32_t offset = static_cast<uint32_t>(tx.address);
    if (tx.payload->width_log2 != 2 || (offset & 3) != 0) {
        registerWrite_.fire(NonSecure, offset & 0xFFF, true, kRefusedData);
        return pv::Tx_Result::SLVERR;
    }
    uint32_t value = 0;
    std::memcpy(&value, tx.payload->data, 4);
    engine_.writeRegister(offset, value, NonSecure);
    registerWrite_.fire(NonSecure, offset & 0xFFF, false, value);
    return pv::Tx_Result::OK;
}

// --- Timer and engine callbacks ---

uint32_t Component__DX630_DMAC::heartBeat() { return engine_.runHeartBeat(); }

void Component__DX630_DMAC::message_printer(uint32_t level, const std::string& text) {
    (*callbackPort_)[P::message_printer](level, text);
}
void Component__DX630_DMAC::wakeup_in_ticks(uint32_t ticks) {
    (*callbackPort_)[P::wakeup_in_ticks](ticks);
}
void Component__DX630_DMAC::cancel_wakeup_timer() {
    (*callbackPort_)[P::cancel_wakeup_timer]();
}
void Component__DX630_DMAC::update_abort(bool level) {
    (*callbackPort_)[P::update_abort](level);
}
void Component__DX630_DMAC::update_irq(uint32_t index, bool level) {
    (*callbackPort_)[P::update_irq](index, level);
}

void Component__DX630_DMAC::fire(qz_dx630::Source source, const uint64_t* values, size_t count) {
    engineTraces_[source]->fire(values, count);
}

bool Component__DX630_DMAC::listened(qz_dx630::Source source) { return engineTraces_[source]->isEnabled(); }

void Component__DX630_DMAC::printMessage(uint32_t level, std::string text) {
    // The engine's levels: warning, error, debug, information, fatal.
    static const int32_t kSeverity[] = {0, -1, 2, 1, -2};
    if (level < 5)
        message(text, kSeverity[level]);
}

void Component__DX630_DMAC::setTimer(uint32_t ticks) {
    auto& control = *timerControl_;
    if (control[proto::TimerControl::set].isBound())
        control[proto::TimerControl::set](ticks);
}

void Component__DX630_DMAC::cancelTimer() {
    auto& control = *timerControl_;
    if (control[proto::TimerControl::cancel].isBound())
        control[proto::TimerControl::cancel]();
}

void Component__DX630_DMAC::driveAbort(bool level) {
    auto& setValue = portAs<Signal_93>(*this, "irq_abort_master_port")[proto::Signal::setValue];
    if (setValue.isBound())
        setValue(level ? zt::Signal::Set : zt::Signal::Clear);
}

void Component__DX630_DMAC::driveIrq(uint32_t index, bool level) {
    if (index >= 32)
        return;
    auto* line = static_cast<Signal_93*>(lookupPortElement("irq_master_port", static_cast<int32_t>(index)));
    if (line && (*line)[proto::Signal::setValue].isBound())
        (*line)[proto::Signal::setValue](level ? zt::Signal::Set : zt::Signal::Clear);
}

// --- Life cycle ---

qz_dx630::Configuration Component__DX630_DMAC::configuration() {
    auto u32 = [this](const char* name) { return static_cast<uint32_t>(intParameter(name)); };
    qz_dx630::Configuration c;
    c.revision = dx630RevisionCode(stringParameter("revision"));
    c.fifo_size = u32("fifo_size");
    c.max_transfer = u32("max_transfer");
    c.generate_clear = boolParameter("generate_clear");
    c.activate_delay = u32("activate_delay");
    c.p_max_irqs = u32("p_max_irqs");
    c.p_buffer_depth = u32("p_buffer_depth");
    c.p_lsq_read_size = u32("p_lsq_read_size");
    c.p_lsq_write_size = u32("p_lsq_write_size");
    c.p_read_issuing_capability = u32("p_read_issuing_capability");
    c.p_write_issuing_capability = u32("p_write_issuing_capability");
    c.p_axi_bus_width_param = u32("p_axi_bus_width_param");
    c.p_cache_line_words = u32("p_cache_line_words");
    c.p_cache_lines = u32("p_cache_lines");
    c.p_max_channels = u32("p_max_channels");
    c.p_controller_nsecure = boolParameter("p_controller_nsecure");
    c.p_irq_nsecure = u32("p_irq_nsecure");
    c.p_periph_nsecure = boolParameter("p_periph_nsecure");
    c.p_controller_boots = boolParameter("p_controller_boots");
    c.p_reset_pc = u32("p_reset_pc");
    c.p_max_periph = u32("p_max_periph");
    for (uint32_t n = 0; n < 32; ++n)
        c.p_perip_request_acceptance[n] = u32(("p_perip_request_acceptance_" + std::to_string(n)).c_str());
    return c;
}

void Component__DX630_DMAC::onInit() {
    if (dovi && !tracesRegistered_) {
        zt::ZTComponentTrace& trace = dovi->componentTrace();
        for (auto& source : engineTraces_) {
            source->define();
            trace.registerEventSource(source.get());
        }
        for (RegisterTrace* source : {&registerRead_, &registerWrite_}) {
            source->define();
            trace.registerEventSource(source);
        }
        tracesRegistered_ = true;
    }

    auto& master = *static_cast<PVTransactionMaster_93*>(internalPort("busmaster_control_port"));
    using M = proto::PVTransactionMaster;
    generators_.clear();
    debugGenerator_.reset();
    if (master[M::createRandomContextTransactionGenerator].isBound())
        debugGenerator_.reset(master[M::createRandomContextTransactionGenerator]());
    auto make = [&]() {
        pv::TransactionGenerator* g =
            master[M::createTransactionGenerator].isBound() ? master[M::createTransactionGenerator]() : nullptr;
        generators_.push_back(std::make_unique<BusGenerator>(g));
        return generators_.back().get();
    };
    std::array<qz_dx630::Generator*, qz_dx630::DMAC::kChannels> readers{}, writers{};
    for (uint32_t c = 0; c < qz_dx630::DMAC::kChannels; ++c) {
        BusGenerator* reader = make();
        BusGenerator* writer = make();
        reader->setMasterId(c);
        writer->setMasterId(c);
        readers[c] = reader;
        writers[c] = writer;
    }
    qz_dx630::Generator* secureFetch = make();
    qz_dx630::Generator* nonSecureFetch = make();
    engine_.init(readers, writers, secureFetch, nonSecureFetch, configuration(), this, this);
}

void Component__DX630_DMAC::onReset() {
    registerSlots_.fill(0);
    const uint32_t ticks = engine_.resetAndStart();
    if (ticks != 0)
        setTimer(ticks);
}

void Component__DX630_DMAC::onResetIn(zt::Signal::State state) {
    if (state != zt::Signal::Set)
        return;
    const uint32_t ticks = engine_.resetAndStart();
    if (ticks != 0)
        setTimer(ticks);
    walk(&zt::ZTControlProtocol::reset, int32_t(0));
}

// --- Debug memory ---

vuruvi::DoviReturn_t Component__DX630_DMAC::debugMemoryRead(uint32_t space, uint64_t address, uint32_t unitSize,
                                                           uint64_t* values) {
    if (space > 1 || unitSize == 0 || unitSize > 8 || (unitSize & (unitSize - 1)) != 0)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    if (!debugGenerator_)
        return vuruvi::DOVI_STATUS_PermissionDenied;
    pv::TransactionAttributes attributes;
    attributes.attributes = 0x40400u | (space & 1) << 11;
    attributes.master_id = space >> 1;
    attributes.user = 0;
    pv::ACERequest ace;
    ace.operation = 22;
    uint8_t bytes[8] = {};
    pv::RandomContextRequest request;
    request.width_log2 = __builtin_ctz(unitSize);
    request.data = bytes;
    pv::Tx_Result status = pv::Tx_Result::None;
    if (debugGenerator_->read(&status, attributes, ace, address, request) != pv::Tx_Result::OK)
        return vuruvi::DOVI_STATUS_PermissionDenied;
    // Units are little-endian both ways: byte i of the unit is the byte at address + i.
    for (uint32_t i = 0; i < unitSize; ++i)
        values[i] = bytes[i];
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t Component__DX630_DMAC::debugMemoryWrite(uint32_t space, uint64_t address, uint32_t unitSize,
                                                            const uint64_t* values) {
    if (space > 1 || unitSize == 0 || unitSize > 8 || (unitSize & (unitSize - 1)) != 0)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    if (!debugGenerator_)
        return vuruvi::DOVI_STATUS_PermissionDenied;
    pv::TransactionAttributes attributes;
    attributes.attributes = 0x40400u | (space & 1) << 11;
    attributes.master_id = space >> 1;
    attributes.user = 0;
    pv::ACERequest ace;
    ace.operation = 23;
    uint8_t bytes[8] = {};
    for (uint32_t i = 0; i < unitSize; ++i)
        bytes[i] = static_cast<uint8_t>(values[i]);
    pv::RandomContextRequest request;
    request.width_log2 = __builtin_ctz(unitSize);
    request.data = bytes;
    pv::Tx_Result status = pv::Tx_Result::None;
    if (debugGenerator_->write(&status, attributes, ace, address, request) != pv::Tx_Result::OK)
        return vuruvi::DOVI_STATUS_PermissionDenied;
    return vuruvi::DOVI_STATUS_OK;
}

zt::ComponentFactory* DX630_DMAC_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__DX630_DMAC, kDX630_DMAC>();
}

} // namespace Tovo4_RD_Halvard_NMS
