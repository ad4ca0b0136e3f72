#include "platform/adapters/MSIRewriter.h"

#include "framework/component/TraceField.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/BusMapper.h"
#include "framework/devud/BusMaster.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/TransactionGenerator.h"
#include "framework/devud/TransactionPrinting.h"
#include "platform/adapters/AdapterShape.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using pv::TransactionAttributes;
using zt::ParameterStorage;

constexpr uint64_t kTranslaterOffset = 0x40;

enum Action : uint32_t { Translated = 0, NotTranslater = 1, NotHalfOrWord = 2, NotSingleBeat = 3 };

using trace_source_details::field_decl;
using trace_source_details::source_decl;

const field_decl kOriginal{"original_address", "The original address of the transaction."};
const field_decl kRewritten{"rewritten_address", "The rewritten address of the transaction."};
const field_decl kDeviceId{"device_id", "The DeviceID presented to the rewriter."};
const field_decl kNs{"ns", "The transaction is non-secure."};
const field_decl kAction{"action",
                         "What we are doing with this transaction.",
                         {{0, "translated-successfully"},
                          {1, "aborted-as-not-to-GITS_TRANSLATER"},
                          {2, "aborted-as-neither-16-nor-32-bits"},
                          {3, "aborted-as-not-a-single-beat"}}};
const field_decl kData64{"rewritten_data", "The rewritten data."};
const field_decl kData{"data", "The data value of the MSI.", {}, 8};

const source_decl kRewrittenSource{
    "rewritten",
    "A transaction that was attempted to be rewritten from the GITS_TRANSLATER register to GITS_TRANSLATE64R.",
    {kOriginal, kRewritten, kDeviceId, kNs, kAction, kData64, kData}};
const source_decl kAbortSource{"ArchMsg.Warning.msi_abort",
                               "A rewritten MSI was aborted by downstream.",
                               {kOriginal, kRewritten, kDeviceId, kNs, kData64, kData}};

using Bytes = zt::size_and_pointer<8>;
using RewrittenTrace = trace_source_t<void(uint64_t, uint64_t, uint32_t, bool, uint32_t, uint64_t, Bytes)>;
using AbortTrace = trace_source_t<void(uint64_t, uint64_t, uint32_t, bool, uint64_t, Bytes)>;

void rewriterInit(zt::DescriptorComponent& c);

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = &rewriterInit;
    b.initPlacement = zt::Placement::AfterWalk;
    return b;
}();

zt::ComponentFactory* modifierx2() { return pv::createDEVudModifierx2Factory(); }
zt::ComponentFactory* busSlave() { return pv::createBusSlaveFactory(); }
zt::ComponentFactory* busMaster() { return pv::createBusMasterFactory(); }

const zt::ComponentDescriptor kRewriter = [] {
    zt::ComponentDescriptor d = adapters::describeIdentity(
        {"MSIRewriter", "Bus",
         "Recognise writes to the GITS_TRANSLATER register and rewrite them to go to the GITS_TRANSLATE64R "
         "register.  The DeviceID is expected to be in the bottom 32 bits of ExtendedID of the transaction.  Debug "
         "transactions and reads are not rewritten.  This component can also, optionally, apply a 16 bit 'label' "
         "to the top 16 bits of the MasterID in the same way that the Labeller component does.",
         true});
    d.parameters = {
        adapters::integerRow("ITS0-base", 0x10000015, ParameterStorage::U64, 0, 0, -1, "0",
                             "Register base address for ITS0.  This base address is used to recognise writes to "
                             "the GITS_TRANSLATER register within the ITS0's register frame."),
        adapters::integerRow("GITS_TRANSLATE64R_OFFSET", 0x10000014, ParameterStorage::U64, 0x10048, 0,
                             INT64_MAX, "0x10048", "It is an offset from ITS0-Base."),
        adapters::integerRow("log", 0x100000C1, ParameterStorage::U32, 0, 0, 1, "0", "Log level, 0 is off."),
        adapters::booleanRow("enable_rewriting", 0x100000C2, true, "Enable rewriting."),
        adapters::integerRow("label", 0x10000097, ParameterStorage::U32, 0xFFFFFFFF, 0, 0xFFFFFFFF, "0xFFFFffff",
                             "If < 2**16 then this is a label that is put in the top 16 bits of MasterID in the "
                             "same way that the component Labeller does.  This labelling is not controlled by "
                             "enable_rewriting and is performed on all transactions (even rewritten ones)"),
    };
    d.ports = {{"devud_s", &zt::makePort<DEVud_93>},
               {"devud_m", &zt::makePort<DEVud_93>},
               {"mapper_control", &zt::makePort<DEVudMapperControl_93>, 0, true},
               {"master_control", &zt::makePort<PVTransactionMaster_93>, 0, true},
               {"device", &zt::makePort<pv::Device>, 0, true}};
    d.children = {{"mapper", &modifierx2, {}}, {"pvbusslave", &busSlave, {}}, {"pvbusmaster", &busMaster, {}}};
    d.connections = {{"devud_s", "mapper.devud_s"},
                     {"mapper.control", "mapper_control"},
                     {"mapper.devud_m[0]", "devud_m"},
                     {"mapper.devud_m[1]", "pvbusslave.devud_s"},
                     {"pvbusslave.device", "device"},
                     {"master_control", "pvbusmaster.control"},
                     {"pvbusmaster.devud_m", "devud_m"}};
    d.behaviours = &kBehaviours;
    return d;
}();

class Rewriter : public zt::DescriptorComponent {
public:
    Rewriter(const std::string& name, zt::SimulationContext* context, const zt::Params& params)
        : zt::DescriptorComponent(kRewriter, name.c_str(), context, params), rewritten_(kRewrittenSource),
          aborted_(kAbortSource) {
        auto& control = *static_cast<DEVudMapperControl_93*>(internalPort("mapper_control"));
        control[proto::DEVudMapperControl::remap].bind<&Rewriter::remap>(this);
        auto& device = *static_cast<pv::Device*>(internalPort("device"));
        device.write.bind<&Rewriter::write>(this);
        // Only the MSI write is served.
        device.read.bind(this, &refuseRead);
        device.debugRead.bind(this, &refuseRead);
        device.debugWrite.bind(this, &refuseWrite);
    }

    void onInit() {
        translaterPage_ = (parameter("ITS0-base") & ~uint64_t(0xFFFF)) + 0x10000;
        auto& master = *static_cast<PVTransactionMaster_93*>(internalPort("master_control"));
        generator_ = master[proto::PVTransactionMaster::createRandomContextTransactionGenerator]();
        if (dovi && !tracesRegistered_) {
            zt::ZTComponentTrace& trace = dovi->componentTrace();
            rewritten_.define();
            trace.registerEventSource(&rewritten_);
            aborted_.define();
            trace.registerEventSource(&aborted_);
            tracesRegistered_ = true;
        }
        if (logging()) {
            std::cerr << getHierarchicalName() << ": ITS0_BASE = 0x" << std::hex << parameter("ITS0-base")
                      << " GITS_TRANSLATER 64 KiB page is 0x" << translaterPage_ << std::dec << "\n";
            if (!boolParameter("enable_rewriting"))
                std::cerr << getHierarchicalName() << ": MSI rewriting is not enabled!\n";
        }
    }

    RewrittenTrace& rewrittenTrace() { return rewritten_; }
    AbortTrace& abortTrace() { return aborted_; }

private:
    static pv::Tx_Result refuseRead(void*, pv::ReadTransaction) { return pv::Tx_Result::SLVERR; }
    static pv::Tx_Result refuseWrite(void*, pv::WriteTransaction) { return pv::Tx_Result::SLVERR; }

    uint64_t parameter(const char* name) const { return static_cast<uint64_t>(intParameter(name)); }
    bool logging() const { return intParameter("log") != 0; }

    // The label goes on first, whatever is decided after it.
    uint32_t remap(pv::RemapRequest& request) {
        TransactionAttributes& out = adapters::outgoing(request);
        const uint64_t label = parameter("label");
        if (label < 0x10000) {
            out.master_id = (out.master_id & 0xFFFF) | uint32_t(label << 16);
            if (logging())
                std::cerr << getHierarchicalName() << ": Applying label " << label << "\n";
        }
        if (!boolParameter("enable_rewriting"))
            return 0;
        const uint64_t page = request.address & ~uint64_t(0xFFFF);
        const bool debug = request.attributes.has(TransactionAttributes::kDebug);
        if (page == translaterPage_ && !debug && !request.isRead) {
            if (logging()) {
                std::cerr << getHierarchicalName() << ": Request's 64 KiB aligned address : " << std::hex << page
                          << " might have to be rewritten (debug:" << debug << " read:" << request.isRead << ")\n"
                          << " attributes:";
                pv::printAttributes(std::cerr, request.attributes) << std::dec << "\n";
            }
            return 1;
        }
        if (logging()) {
            std::cerr << getHierarchicalName() << ": Request's 64 KiB aligned address : " << std::hex << page
                      << " (from " << (request.address & ~uint64_t(0xFFF)) << ")  not interested in rewriting (debug:"
                      << debug << " read:" << request.isRead << ")\n attributes:";
            pv::printAttributes(std::cerr, request.attributes) << std::dec << "\n";
            if (!rewritten_.isEnabled())
                std::cerr << "BTW the " << getHierarchicalName() << ".rewritten trace source is not enabled\n";
            if (!aborted_.isEnabled())
                std::cerr << "BTW the " << getHierarchicalName() << ".msi_abort trace source is not enabled\n";
        }
        return 0;
    }

    pv::Tx_Result write(pv::WriteTransaction tx) {
        const uint64_t target = parameter("ITS0-base") + parameter("GITS_TRANSLATE64R_OFFSET");
        const TransactionAttributes& in = *tx.attributes;
        const bool ns = in.has(TransactionAttributes::kNonSecure);
        const uint32_t deviceId = static_cast<uint32_t>(in.extended_id);
        const uint32_t width = tx.payload->beatSize();
        uint32_t event = 0;
        if (width == 2) {
            uint16_t half = 0;
            std::memcpy(&half, tx.payload->data, 2);
            event = half;
        } else if (width == 4) {
            std::memcpy(&event, tx.payload->data, 4);
        }
        const uint64_t data = (uint64_t(deviceId) << 32) | event;
        Action action = Translated;
        if ((tx.address & 0xFFFF) != kTranslaterOffset)
            action = NotTranslater;
        else if (width != 2 && width != 4)
            action = NotHalfOrWord;
        else if (tx.payload->beat_count != 1)
            action = NotSingleBeat;
        const Bytes written{static_cast<int32_t>(std::min<uint64_t>(8, uint64_t(width) * tx.payload->beat_count)),
                            tx.payload->data};
        if (rewritten_.isEnabled())
            rewritten_.fire(tx.address, target, deviceId, ns, action, data, written);
        if (action != Translated)
            return pv::Tx_Result::SLVERR;

        TransactionAttributes attributes;
        attributes.attributes = (in.attributes & (TransactionAttributes::kNonSecure | TransactionAttributes::kNSE)) |
                                TransactionAttributes::kPrivileged | (2u << TransactionAttributes::kDomainShift);
        attributes.master_id = in.master_id;
        attributes.user = in.user & 0xFFFFFFFF;
        attributes.extended_id = in.extended_id;
        uint64_t bytes = data;
        pv::TransactionPayload payload;
        payload.data = reinterpret_cast<uint8_t*>(&bytes);
        payload.setAccessWidth(8);
        pv::Tx_Result status = pv::Tx_Result::OK;
        const pv::Tx_Result result = generator_ ? generator_->writePayload(&status, attributes, target, payload)
                                                : pv::Tx_Result::SLVERR;
        if (result != pv::Tx_Result::OK && aborted_.isEnabled())
            aborted_.fire(tx.address, target, deviceId, ns, data, written);
        return result;
    }

    uint64_t translaterPage_ = 0;
    pv::RandomContextTransactionGenerator* generator_ = nullptr;
    RewrittenTrace rewritten_;
    AbortTrace aborted_;
    bool tracesRegistered_ = false;
};

void rewriterInit(zt::DescriptorComponent& c) { static_cast<Rewriter&>(c).onInit(); }

} // namespace

zt::ComponentFactory* MSIRewriter_ComponentFactoryClass_new() { return newGeneratedFactory<Rewriter, kRewriter>(); }

} // namespace Tovo4_RD_Halvard_NMS
