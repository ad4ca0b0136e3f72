#include "platform/dma/DX630x4.h"

#include "framework/component/Banner.h"
#include "framework/devud/BusMapper.h"
#include "framework/devud/Remap.h"
#include "platform/filters/FilterRows.h"

namespace Tovo4_RD_Halvard_NMS {

namespace {

constexpr const char* kType = "DX630x4";
constexpr int64_t kLowest = INT64_MIN;
constexpr int64_t kHighest = INT64_MAX;

Component__DX630x4& composite(zt::DescriptorComponent& c) { return static_cast<Component__DX630x4&>(c); }

std::string numbered(const char* pattern, uint32_t n) {
    std::string text = pattern;
    for (size_t at; (at = text.find("%u")) != std::string::npos;)
        text.replace(at, 2, std::to_string(n));
    return text;
}
const char* kept(const char* pattern, uint32_t n) { return keepText(numbered(pattern, n)); }

const char* const kBaseNames[] = {"dmac0_intack_id_base", "dmac1_intack_id_base", "dmac2_intack_id_base",
                                  "dmac3_intack_id_base", "master_dmac_intack_id_base"};

// --- Parameters ---

const char kDataStreams[] =
    "A list of the streams/substreams used by the eight data channels.  The format is a comma-separated list of "
    "<streamid> [ ':' <substreamid> ].  If no substreamid is specified then no substreamid will be used.  If %s "
    "pairs are specified then the model will refuse to instantiate.  If the parameter == 'NoStreamID' then all "
    "channels for this access direction on this DMAC generate NoStreamID transactions.  Alternatively, individual "
    "channels can be configured as NoStreamID by using the constant 0xFFFFffffFFFFffff.";

// The id bases are kept signed so that a negative text clamps to 0, not to the maximum; their
// range keeps them non-negative, so they read back as unsigned values.
std::vector<zt::ParameterRow> parameterRows() {
    using zt::ParameterStorage;
    std::vector<zt::ParameterRow> rows;
    for (uint32_t n = 0; n < 4; ++n)
        rows.push_back({kBaseNames[n], vuruvi::DOVI_PARAM_INT, 0, 0, 255, "0",
                        kept("The base interrupt id read from the INTACK register for the first dmac%u interrupt. 0 "
                             "means do not generate interrupts",
                             n),
                        false, false, 0x1000010D + n, ParameterStorage::S32});
    rows.push_back({kBaseNames[4], vuruvi::DOVI_PARAM_INT, 0, 0, 255, "0",
                    "The base interrupt id read from the INTACK register for the master abort interrupt from the "
                    "DMACs.  These are allocated consecutively from this number.",
                    false, false, 0x10000111, ParameterStorage::S32});
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t n = k / 2;
        const bool write = k % 2 == 1;
        const uint32_t first = 8 * k;
        const std::string list = std::to_string(first) + "," + std::to_string(first + 1) + "," +
                                 std::to_string(first + 2) + "," + std::to_string(first + 3) + ", " +
                                 std::to_string(first + 4) + "," + std::to_string(first + 5) + "," +
                                 std::to_string(first + 6) + "," + std::to_string(first + 7);
        std::string description = kDataStreams;
        description.replace(description.find("%s"), 2, k == 7 ? "fewer or more than 8" : "fewer than 8");
        rows.push_back({kept(write ? "dmac%u_write_data_streams" : "dmac%u_read_data_streams", n),
                        vuruvi::DOVI_PARAM_STRING, 0, kLowest, kHighest, keepText(list), keepText(description), false,
                        false, 0x10000112 + k, ParameterStorage::String});
    }
    rows.push_back({"dmac_instruction_read_streams", vuruvi::DOVI_PARAM_STRING, 0, kLowest, kHighest, "64,65,66,67",
                    "A list of the streams/substreams used for instruction fetches for the four DMA controllers.  "
                    "This should be a list of four streams specified as <streamid> [ ':' <substreamid> ].  If fewer "
                    "or more than four pairs are instantiated then the model will refuse to instantiate.  If the "
                    "parameter == 'NoStreamID' then all instruction accesses on all DMACs generate NoStreamID "
                    "transactions.  Alternatively, individual instruction accesses from a DMAC can be configured as "
                    "NoStreamID by using the constant 0xFFFFffffFFFFffff.",
                    false, false, 0x1000011A, ParameterStorage::String});
    for (uint32_t n = 0; n < 4; ++n)
        rows.push_back({kept("dmac%u_ssd", n), vuruvi::DOVI_PARAM_BOOL, 1, kLowest, kHighest, "true",
                        kept("Is the DMAC operating for the non-secure world?  If dmac%u_2bit_ssd != -1 then this "
                             "parameter is ignored and dmac%u_2bit_ssd controls the security state.",
                             n),
                        false, false, 0x1000011B + n, ParameterStorage::Bool});
    for (uint32_t n = 0; n < 4; ++n)
        rows.push_back({kept("dmac%u_2bit_ssd", n), vuruvi::DOVI_PARAM_INT, -1, -1, 3, "-1",
                        kept("The security state the DMAC operates for. -1: uses the dmac%u_ssd parameter instead, 0: "
                             "secure, 1: non-secure, 2: root, 3: realm.",
                             n),
                        false, true, 0x1000011F + n, ParameterStorage::S32});
    return rows;
}

// --- Ports and wiring, as loops over the controllers and their lines ---

std::string lineInput(uint32_t n, uint32_t i) { return "irq_in_" + std::to_string(n) + "_" + std::to_string(i); }

std::vector<zt::PortRow> portRows() {
    std::vector<zt::PortRow> ports = {{"devud_register_s", &zt::makePort<pv::Bus>},
                                      {"devud_m", &zt::makePort<pv::Bus>},
                                      {"reset_in", &zt::makePort<Signal_93>},
                                      {"clk_in", &zt::makePort<ClockSignal_93>},
                                      {"irqs", &zt::makePort<Signal_93>, Component__DX630x4::kOutputs}};
    for (uint32_t n = 0; n < 4; ++n)
        for (uint32_t i = 0; i < 32; ++i)
            ports.push_back({keepText(lineInput(n, i)), &zt::makePort<Signal_93>, 0, true});
    for (uint32_t n = 0; n < 4; ++n)
        ports.push_back({kept("abort_in_%u", n), &zt::makePort<Signal_93>, 0, true});
    for (uint32_t n = 0; n < 4; ++n)
        ports.push_back({kept("label_control_%u", n), &zt::makePort<DEVudMapperControl_93>, 0, true});
    ports.push_back({"decoder_control", &zt::makePort<DEVudMapperControl_93>, 0, true});
    return ports;
}

zt::ComponentFactory* labellerFactory() { return pv::createDEVudModifierFactory(); }
zt::ComponentFactory* decoderFactory() { return pv::createDEVudMapperFactory(); }

std::vector<zt::ChildRow> childRows() {
    std::vector<zt::ChildRow> children;
    for (uint32_t n = 0; n < 4; ++n) {
        const char* dmac = kept("dmac%u", n);
        // By type name, so a registered stand-in can take a controller's place.
        children.push_back({dmac, nullptr, childFilterSettings(kType, dmac), childFilter(kType, dmac), "DX630_DMAC"});
        children.push_back({kept("label%u", n), &labellerFactory, {}});
    }
    children.push_back({"decoder", &decoderFactory, {}});
    return children;
}

std::vector<zt::ConnectionRow> connectionRows() {
    std::vector<zt::ConnectionRow> rows;
    for (uint32_t n = 0; n < 4; ++n) {
        rows.push_back({kept("dmac%u.devud_m", n), kept("label%u.devud_s", n)});
        rows.push_back({kept("label%u.devud_m", n), "devud_m"});
    }
    for (uint32_t n = 0; n < 4; ++n)
        rows.push_back({kept("label%u.control", n), kept("label_control_%u", n)});
    rows.push_back({"devud_register_s", "decoder.devud_s"});
    rows.push_back({"decoder.control", "decoder_control"});
    for (uint32_t n = 0; n < 4; ++n) {
        rows.push_back({keepText("decoder.devud_m[" + std::to_string(2 * n) + "]"), kept("dmac%u.devud_s", n)});
        rows.push_back({keepText("decoder.devud_m[" + std::to_string(2 * n + 1) + "]"), kept("dmac%u.devud_s_ns", n)});
    }
    for (uint32_t n = 0; n < 4; ++n)
        for (uint32_t i = 0; i < 32; ++i)
            rows.push_back({keepText("dmac" + std::to_string(n) + ".irq_master_port[" + std::to_string(i) + "]"),
                            keepText(lineInput(n, i))});
    for (uint32_t n = 0; n < 4; ++n)
        rows.push_back({kept("dmac%u.irq_abort_master_port", n), kept("abort_in_%u", n)});
    for (uint32_t n = 0; n < 4; ++n)
        rows.push_back({"reset_in", kept("dmac%u.reset_in", n)});
    for (uint32_t n = 0; n < 4; ++n)
        rows.push_back({"clk_in", kept("dmac%u.clk_in", n)});
    return rows;
}

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { composite(c).onInit(); };
    b.initPlacement = zt::Placement::OwnRoutine;
    return b;
}();

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = kType;
    PropertyValues properties{kType, ""};
    properties.version = "1.0";
    d.properties = standardProperties(properties);
    d.parameters = parameterRows();
    d.ports = portRows();
    d.children = childRows();
    d.connections = connectionRows();
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kDX630x4 = describe();

using trace_source_details::source_decl;
const char kDmaNumber[] = "Which DX630 is trying to send the interrupt";
const char kValue[] = "The value of the interrupt line.";
const source_decl kInterrupt{"interrupt",
                             "A DMA engine is trying to send an interrupt.",
                             {{"dma_number", kDmaNumber},
                              {"interrupt_id_base",
                               "The base interrupt number that interrupts from this DX630 is configured\nfor by the "
                               "parameter dmac<N>_intack_id_base."},
                              {"interrupt_id", "The actual interrupt id."},
                              {"value", kValue}}};
const source_decl kInterruptLost{"interrupt_lost",
                                 "A DMA engine is trying to send an interrupt, but the interrupt was lost as the\n"
                                 "parameter dmac<N>_intack_id_base was set to 0.",
                                 {{"dma_number", kDmaNumber},
                                  {"interrupt_index", "Which interrupt from the DX630."},
                                  {"value", kValue}}};
const source_decl kInterruptMaster{
    "interrupt_master",
    "A DMA engine is trying to send a master interrupt (usually in response to an\nundefined instruction or error).",
    {{"dma_number", kDmaNumber},
     {"interrupt_id_base",
      "The base interrupt number of the masters interrupts are configured\nfor by the parameter "
      "master_dmac_intack_id_base."},
     {"interrupt_id", "The actual interrupt id."},
     {"value", kValue}}};
const source_decl kInterruptMasterLost{
    "interrupt_master_lost",
    "A DMA engine is trying to send a master interrupt (usually in response to an\nundefined instruction or error), "
    "but the interrupt has been lost as parameter\nmaster_dmac_intack_id_base has not been set.",
    {{"dma_number", kDmaNumber}, {"value", kValue}}};

} // namespace

const zt::ComponentDescriptor& Component__DX630x4::descriptor() { return kDX630x4; }

Component__DX630x4::Component__DX630x4(const std::string& instanceName, zt::SimulationContext* context,
                                       const zt::Params& params)
    : zt::DescriptorComponent(kDX630x4, instanceName.c_str(), context, params),
      interrupt_(kInterrupt),
      interruptLost_(kInterruptLost),
      interruptMaster_(kInterruptMaster),
      interruptMasterLost_(kInterruptMasterLost) {
    bindInputs();
}

Component__DX630x4::~Component__DX630x4() = default;

void Component__DX630x4::bindInputs() {
    using S = proto::Signal;
    for (uint32_t n = 0; n < kControllers; ++n) {
        for (uint32_t i = 0; i <= kLines; ++i) {
            Line& line = lines_[n * (kLines + 1) + i];
            line = {this, n, i};
            const std::string name = i < kLines ? lineInput(n, i) : numbered("abort_in_%u", n);
            auto& port = *static_cast<Signal_93*>(internalPort(name));
            port[S::setValue].bind(&line, [](void* self, zt::Signal::State state) {
                const Line& l = *static_cast<const Line*>(self);
                if (l.line < kLines)
                    l.owner->sendInterrupt(l.controller, l.line, state);
                else
                    l.owner->sendMasterInterrupt(l.controller, state);
            });
        }
        labellers_[n] = {this, n};
        auto& control = *static_cast<DEVudMapperControl_93*>(internalPort(numbered("label_control_%u", n)));
        control[proto::DEVudMapperControl::remap].bind(&labellers_[n], [](void* self, pv::RemapRequest& request) {
            auto& [owner, controller] = *static_cast<std::pair<Component__DX630x4*, uint32_t>*>(self);
            return owner->labelTransaction(controller, request);
        });
    }
    auto& decoder = *static_cast<DEVudMapperControl_93*>(internalPort("decoder_control"));
    decoder[proto::DEVudMapperControl::remap].bind<&Component__DX630x4::decodeRegisterAccess>(this);
}

// --- Routing ---

uint32_t Component__DX630x4::decodeRegisterAccess(pv::RemapRequest& request) {
    const uint64_t page = request.address & 0xFF000;
    if (page >= 0x40000)
        return 0xFFFFFFFFu;
    request.remapPageBase = page & 0xF000;
    const pv::TransactionAttributes& a = request.liveAttributes ? *request.liveAttributes : request.attributes;
    return uint32_t(2 * ((page >> 16) & 3) + (a.has(pv::TransactionAttributes::kNonSecure) ? 1 : 0));
}

uint32_t Component__DX630x4::labelTransaction(uint32_t controller, pv::RemapRequest& request) {
    pv::TransactionAttributes& a = request.liveAttributes ? *request.liveAttributes : request.attributes;
    const uint64_t label = labels_.label(controller, a.master_id & 0xFFFF, request.isRead);
    a.extended_id = label;
    a.attributes = labels_.attributes(controller, label, a.attributes);
    return 0;
}

bool Component__DX630x4::drive(uint32_t id, zt::Signal::State state) {
    if (id < kFirstId || id >= kFirstId + kOutputs)
        return false;
    auto* out = static_cast<Signal_93*>(lookupPortElement("irqs", int32_t(id - kFirstId)));
    if (out && (*out)[proto::Signal::setValue].isBound())
        (*out)[proto::Signal::setValue](state);
    return true;
}

void Component__DX630x4::sendInterrupt(uint32_t controller, uint32_t line, zt::Signal::State state) {
    const uint32_t base = static_cast<uint32_t>(intParameter(kBaseNames[controller]));
    const uint32_t id = base + line;
    const bool set = state == zt::Signal::Set;
    // An id past the last output has no element: the change is lost, not sent elsewhere.
    if (base != 0 && id >= kFirstId && id < kFirstId + kOutputs) {
        interrupt_.fire(controller, base, id, set);
        drive(id, state);
        return;
    }
    interruptLost_.fire(controller, line, set);
}

void Component__DX630x4::sendMasterInterrupt(uint32_t controller, zt::Signal::State state) {
    const uint32_t base = static_cast<uint32_t>(intParameter(kBaseNames[4]));
    const uint32_t id = base + controller;
    const bool set = state == zt::Signal::Set;
    if (base != 0 && id >= kFirstId && id < kFirstId + kOutputs) {
        interruptMaster_.fire(controller, base, id, set);
        drive(id, state);
        return;
    }
    interruptMasterLost_.fire(controller, set);
}

// --- Life cycle ---

void Component__DX630x4::onInit() {
    std::string errors;
    for (const char* name : kBaseNames) {
        const int64_t base = intParameter(name);
        if (base >= 1 && base <= 31)
            errors += std::string(" ") + name +
                      " specified a private peripheral or SGI interrupt number -- should be 0 to ignore interrupts, "
                      "or > 31\n";
    }
    for (uint32_t n = 0; n < kControllers; ++n)
        labels_.setSecurityState(n, intParameter(numbered("dmac%u_2bit_ssd", n)),
                                 boolParameter(numbered("dmac%u_ssd", n)));
    for (uint32_t n = 0; n < kControllers; ++n) {
        labels_.parseDataStreams(n, true, stringParameter(numbered("dmac%u_read_data_streams", n)));
        labels_.parseDataStreams(n, false, stringParameter(numbered("dmac%u_write_data_streams", n)));
    }
    labels_.parseInstructionStreams(stringParameter("dmac_instruction_read_streams"));
    errors += labels_.errors();
    if (!errors.empty())
        report(zt::kSeverityFatal, getHierarchicalName() + ":-\n" + errors);

    // Lines whose ids would pass the last output are dropped as lost; say so once.
    for (uint32_t k = 0; k < 5; ++k) {
        const int64_t base = intParameter(kBaseNames[k]);
        const int64_t last = base + (k < 4 ? kLines - 1 : kControllers - 1);
        if (base != 0 && last >= int64_t(kFirstId + kOutputs))
            report(zt::kSeverityWarning, getHierarchicalName() + ": " + kBaseNames[k] + " " + std::to_string(base) +
                                         " gives interrupt ids above " + std::to_string(kFirstId + kOutputs - 1) +
                                         "; changes of those lines are dropped and traced as lost");
    }

    walk(&zt::ZTControlProtocol::init);

    if (dovi && !tracesRegistered_) {
        zt::ZTComponentTrace& trace = dovi->componentTrace();
        auto publish = [&](auto& source) {
            source.define();
            trace.registerEventSource(&source);
        };
        publish(interrupt_);
        publish(interruptLost_);
        publish(interruptMaster_);
        publish(interruptMasterLost_);
        tracesRegistered_ = true;
    }
}

zt::ComponentFactory* DX630x4_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__DX630x4, kDX630x4>();
}

} // namespace Tovo4_RD_Halvard_NMS
