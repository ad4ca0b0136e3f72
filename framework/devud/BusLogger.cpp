#include "framework/devud/BusLogger.h"

#include "framework/component/Banner.h"
#include "framework/corvan/StaticDebugRecords.h"
#include "framework/devud/ChannelHandler.h"

#include <algorithm>
#include <cctype>

namespace pv {
namespace {

using trace_source_details::field_decl;
using trace_source_details::source_decl;
using Names = std::vector<std::pair<int32_t, const char*>>;

const char* const kOperationNames[ACE::kOperationCount] = {
    "ReadNoSnoop", "ReadOnce",  "ReadClean",   "ReadShared",       "ReadNotSharedDirty", "ReadUnique",
    "CleanShared", "CleanInvalid", "MakeInvalid", "CleanUnique",   "MakeUnique",         "WriteNoSnoop",
    "PseudoWriteOnce", "WriteUnique", "WriteLineUnique", "WriteBack", "WriteClean",      "Evict",
    "Default", "MemoryBarrier", "SynchronisationBarrier", "NoOperation", "DebugRead",     "DebugWrite"};

Names operations(std::initializer_list<int32_t> skipped) {
    Names names;
    for (int32_t code = 0; code < int32_t(ACE::kOperationCount); ++code)
        if (std::find(skipped.begin(), skipped.end(), code) == skipped.end())
            names.push_back({code, kOperationNames[code]});
    return names;
}

Names snoopOperations() {
    Names names;
    for (int32_t code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 18, 19, 20})
        names.push_back({code, kOperationNames[code]});
    return names;
}

const char* const kAccessDescription = "Trace access at this point in the DEVud hierarchy";
const field_decl kPaddr{"PADDR", "Physical address of access"};
const field_decl kSize{"ACCESS_SIZE", "Log2 of access size (i.e. 0=byte, 1=halfword, 2=word, 3=doubleword ...)"};
const field_decl kBeats{"NUMBER_OF_BEATS", "The number of data transfers (beats) in this burst"};
const field_decl kMaster{"MASTER_ID", "The AXI Master ID"};
const field_decl kAttr{
    "ATTR", "Transaction Attributes: [12] Instruction fetch [11] Non-secure, [10] Privileged, [9:8] shareability "
            "domain (0=nsh, 1=ish, 2=osh, 3=system), [7:4] outer memory attributes, [3:0] inner memory attributes "
            "([7]/[3] Allocate (Other Allocate when read), [6]/[2] Allocate (Other Allocate when write), [5]/[1] "
            "Modifiable, [4]/[0] Bufferable). All other bits are implementation defined"};
const field_decl kUser{"USER_FLAGS", "Core specific additional signals"};
const field_decl kExtended{"EXTENDED_ID", "The Extended ID"};
const field_decl kData{"DATA", "The data transferred"};
const char* const kAceText = "Encodes the ACE operation";

const source_decl kAccess{
    "TRACE_ACCESS",
    kAccessDescription,
    {kPaddr, kSize, kBeats, kMaster, kAttr, {"ACE", kAceText, operations({})},
     {"RESPONSE", "Whether the transaction was successful, or an error occurred",
      {{0, "OK"}, {1, "EXOKAY"}, {2, "SLVERR"}, {3, "DECERR"}}},
     kUser, kExtended, {"LATENCY", "Time downstream (ticks)"}, kData}};

const source_decl kPreAccess{
    "TRACE_PRE_ACCESS",
    kAccessDescription,
    {kPaddr, kSize, kBeats, kMaster, kAttr, {"ACE", kAceText, operations({12, 21})}, kUser, kExtended, kData}};

std::vector<field_decl> snoopFields() {
    return {{"PADDR", "Physical address of snoop"},
            {"SIZE", "Number of bytes snooped"},
            {"NS", "Non-secure"},
            {"DOMAIN", "Shareability domain", {{0, "nsh"}, {1, "ish"}, {2, "osh"}, {3, "sys"}}},
            {"ACE_OPERATION", kAceText, snoopOperations()},
            {"FOR_ACE_OPERATION", "Encodes the downstream ACE operation that triggered the snoop",
             operations({12, 21})}};
}

const source_decl kSnoopRequest{"SNOOP_REQUEST", "Trace upstream snoop request at this point in the DEVud hierarchy",
                                snoopFields()};

std::vector<field_decl> snoopResponseFields() {
    std::vector<field_decl> fields = snoopFields();
    fields.insert(fields.end(),
                  {{"CRRESP_DATA_TRANSFER", "Snoop response includes a full cache line of data"},
                   {"CRRESP_ERROR", "Snoop request generated an error"},
                   {"CRRESP_PASS_DIRTY", "Cache line was dirty and is now passing the dirty responsibility downstream"},
                   {"CRRESP_SHARED", "Snooped cache retains a copy of the cache line"},
                   {"CRRESP_WAS_UNIQUE", "Cache line was in the unique state"},
                   {"DATA", "Full cache line data"}});
    return fields;
}

const source_decl kSnoopResponse{"SNOOP_RESPONSE",
                                 "Trace downstream snoop response at this point in the DEVud hierarchy",
                                 snoopResponseFields()};

bool flag(const zt::Params& params, const char* name) {
    std::string text = params.getValue(name);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return !(text.empty() || text == "0" || text == "false");
}

const uint8_t kZero = 0;

template <unsigned N>
zt::size_and_pointer<N> bytes(const void* data, uint64_t length) {
    if (!data)
        return {1, &kZero};
    return {static_cast<int32_t>(std::min<uint64_t>(length, N)), data};
}

DEVudLogger::Data payloadData(const TransactionPayload& p) {
    const uint64_t length = p.width_log2 < 0 ? 0 : uint64_t(p.beat_count) << p.width_log2;
    return bytes<4096>(p.data, length);
}

} // namespace

uint8_t DEVudLogger::responseOf(Tx_Result result, uint32_t attributes) {
    switch (result) {
    case Tx_Result::OK: return (attributes & TransactionAttributes::kExclusive) ? 1 : 0;
    case Tx_Result::EXABORT: return 0;
    case Tx_Result::SLVERR: return 2;
    default: return 3;
    }
}

namespace {

const TransactionAttributes& attributesOf(RemapContextTransactionGenerator* next) {
    static const TransactionAttributes none;
    if (auto* read = dynamic_cast<ChannelHandler<AccessRead>*>(next))
        return read->decision().attributes;
    if (auto* write = dynamic_cast<ChannelHandler<AccessWrite>*>(next))
        return write->decision().attributes;
    return none;
}

} // namespace

DEVudLogger::trace_access_t::trace_access_t() : trace_source_t(kAccess) {}
DEVudLogger::trace_pre_access_t::trace_pre_access_t() : trace_source_t(kPreAccess) {}
DEVudLogger::trace_snoop_request_t::trace_snoop_request_t() : trace_source_t(kSnoopRequest) {}
DEVudLogger::trace_snoop_response_t::trace_snoop_response_t() : trace_source_t(kSnoopResponse) {}

namespace {
DEVudMapper* makeMapper(const std::string& name, zt::SimulationContext* context, bool traceSnoops) {
    zt::Params params;
    if (traceSnoops)
        params["handling_of_upstream_snoop_requests"] = "handle";
    return new DEVudMapper(name + ":mapper", context, params, 1);
}
} // namespace

DEVudLogger::DEVudLogger(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params)
    : zt::Component(instanceName, context),
      devud_s((mapper_ = makeMapper(instanceName, context, flag(params, "trace_snoops")))->devud_s),
      devud_m(*mapper_->devud_m[0]),
      traceSnoops_(flag(params, "trace_snoops")),
      traceDebug_(flag(params, "trace_debug")) {
    addSubcomponent(std::unique_ptr<zt::ComponentBase>(mapper_));
    dovi_ = std::make_unique<zt::DoviBase>(instanceName, context ? context->getSimulationEngine() : nullptr);
    dovi_->setTargetName("DEVudLogger");
    dovi_->setTargetVersion(zt::versionText().c_str());
    const zt::ComponentFactory::TargetEntry& records = *zt::staticTargetEntry("DEVudLogger");
    dovi_->setupParameterValues(records.parameterInfos, records.parameterCount,
                                std::map<std::string, std::string>(params.begin(), params.end()));
    dovi_->markSetupComplete();
    registerDoviInterface("", dovi_->ObtainInterface(vuruvi::Dovi::IFNAME(), 0, nullptr));
    controlPort().populateDoviMap.bind<&zt::Component::populateDoviMap>(this);

    mapper_->control.connect(control);
    control.remap.bind(this, [](void* self, RemapRequest& r) { return static_cast<DEVudLogger*>(self)->remap(r); });
    control.handleSnoopRequest.bind(this, [](void* self, ACE::SnoopRequest* snoop, bool debug) {
        static_cast<DEVudLogger*>(self)->handleSnoopRequest(snoop, debug);
    });
    publishPort("devud_s", devud_s);
    publishPort("devud_m", devud_m);

    const char* const names[] = {"READ_ACCESS", "WRITE_ACCESS", "READ_ACCESS_START", "WRITE_ACCESS_START"};
    zt::EventSourceBase* sources[] = {&read_access, &write_access, &read_access_start, &write_access_start};
    read_access.define();
    write_access.define();
    read_access_start.define();
    write_access_start.define();
    for (int i = 0; i < 4; ++i) {
        dovi_->componentTrace().registerEventSource(sources[i]);
        sources[i]->setName(names[i]);
        sources[i]->activityFlag().addListener(this);
    }
    if (traceSnoops_) {
        snoop_request.define();
        snoop_response.define();
        dovi_->componentTrace().registerEventSource(&snoop_request);
        dovi_->componentTrace().registerEventSource(&snoop_response);
    }
}

DEVudLogger::~DEVudLogger() {
    for (zt::EventSourceBase* s :
         std::initializer_list<zt::EventSourceBase*>{&read_access, &write_access, &read_access_start,
                                                     &write_access_start})
        s->activityFlag().removeListener(this);
    unregisterDoviInterface("");
}

void DEVudLogger::onChanged(bool) {
    const bool now = read_access.isActive() || write_access.isActive() || read_access_start.isActive() ||
                     write_access_start.isActive();
    if (now == tracing_)
        return;
    tracing_ = now;
    // Decisions taken under the old state carry (or lack) the intermediary; route afresh.
    control.allBusMapChanging();
}

uint32_t DEVudLogger::remap(RemapRequest& request) {
    const uint32_t attributes = request.liveAttributes ? request.liveAttributes->attributes : 0;
    if (tracing_ && (traceDebug_ || !(attributes & TransactionAttributes::kDebug))) {
        request.transactionIntermediary = this;
        request.intermediaryFlags = 0;
    }
    if (request.pageAddressOptional)
        request.keepPageAddress = true;
    return 0;
}

template <class A>
Tx_Result DEVudLogger::access(uint64_t address, TransactionPayload* p, RemapContextTransactionGenerator* next,
                              trace_pre_access_t& start, trace_access_t& done) {
    const uint64_t t0 = p->latency;
    const TransactionAttributes& a = attributesOf(next);
    const auto size = static_cast<uint8_t>(p->width_log2);
    const auto beats = static_cast<uint16_t>(p->beat_count);
    const auto operation = static_cast<uint8_t>(p->operation);
    const auto user = static_cast<uint32_t>(a.user);
    if (start.isActive() && p->beat_count != 0)
        start.fire(address, size, beats, a.master_id, a.attributes, operation, user, a.extended_id,
                   A::isRead ? bytes<4096>(nullptr, 0) : payloadData(*p));
    const Tx_Result result = next->forward(address, p, false);
    if (done.isActive() && p->beat_count != 0)
        done.fire(address, size, beats, a.master_id, a.attributes, operation, responseOf(result, a.attributes), user,
                  a.extended_id, static_cast<uint32_t>(p->latency - t0), payloadData(*p));
    return result;
}

Tx_Result DEVudLogger::read(uint64_t address, TransactionPayload* payload, RemapContextTransactionGenerator* next) {
    return access<AccessRead>(address, payload, next, read_access_start, read_access);
}

Tx_Result DEVudLogger::write(uint64_t address, TransactionPayload* payload, RemapContextTransactionGenerator* next) {
    return access<AccessWrite>(address, payload, next, write_access_start, write_access);
}

void DEVudLogger::handleSnoopRequest(ACE::SnoopRequest* snoop, bool debug) {
    const bool traced = traceDebug_ || !debug;
    const auto paddr = [&] { return snoop->first & ~(uint64_t(3) << 62); };
    const auto size = [&] { return static_cast<uint32_t>(snoop->size()); };
    const auto ns = [&] { return (snoop->first >> 63) != 0; };
    if (traced)
        snoop_request.fire(paddr(), size(), ns(), uint8_t(snoop->domain), uint8_t(snoop->operation),
                           uint8_t(snoop->downstream_operation));
    control.injectSnoopRequest(snoop, debug);
    if (!traced)
        return;
    const uint8_t r = snoop->response;
    const bool transfer = r & ACE::SnoopRequest::DataTransfer;
    snoop_response.fire(paddr(), size(), ns(), uint8_t(snoop->domain), uint8_t(snoop->operation),
                        uint8_t(snoop->downstream_operation), transfer, r & ACE::SnoopRequest::Error,
                        r & ACE::SnoopRequest::PassDirty, r & ACE::SnoopRequest::IsShared,
                        r & ACE::SnoopRequest::WasUnique,
                        bytes<128>(transfer ? snoop->data : nullptr, size()));
}

zt::ComponentBase* DEVudLoggerFactory::instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                                   const zt::Params& params) {
    return new DEVudLogger(instanceName, context, params);
}

void DEVudLoggerFactory::buildTargetInfos() { addTargetInfo(*zt::staticTargetEntry("DEVudLogger"), ""); }

} // namespace pv
