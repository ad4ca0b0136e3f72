#include "framework/devud/BusMapper.h"

#include <cstring>

namespace pv {
namespace {

struct ModeText {
    const char* text;
    uint32_t value;
};
const ModeText kHandlingModes[] = {{"forward", 1}, {"terminate", 2}, {"handle", 3}};
const ModeText kBusMapChangedModes[] = {{"forward", 1}, {"use_remapdecisiongroup", 2}};

template <size_t N>
uint32_t parseMode(const zt::Params& params, const char* name, const ModeText (&modes)[N], std::string& text) {
    text = zt::Params::getOr<std::string>(params, name, "forward");
    for (const ModeText& m : modes)
        if (text == m.text)
            return m.value;
    return 0;
}

const char* const kDvmHelp = "Allowed values are:-\n"
                             "    'terminate' -- terminate all DVM messages in the specified direction\n"
                             "    'handle'    -- call the handleUpstreamDVMMessage/handleDownstreamDVMMessage behaviours\n"
                             "                   on the DEVudMapper control port.\n"
                             "    'forward'   -- forward all DVM messages in the specified direction across the DEVudMapper\n";
const char* const kSnoopHelp = "Allowed values are:-\n"
                               "    'terminate' -- terminate all snoop requests\n"
                               "    'forward'   -- forward all snoop requests\n";
const char* const kBusMapChangedHelp =
    "Allowed values are:-\n"
    "    'forward'                  -- forward all busmapchanged events upstream\n"
    "    'use_remapdecisiongroup'   -- breaks the recursion in propagating busmapchanged events upstream in rare\n"
    "                                  topologies with loops and uses a remapdecisiongroup to safely propagate the\n"
    "                                  event upstream.\n";

const trace_source_details::source_decl kBusActiveDuringReset{
    "ArchMsg.Error.BusActiveDuringReset", "Transactions recieved at the bus slave port whilst reset was asserted", {}};
const trace_source_details::source_decl kBusDeadlock{"ArchMsg.Warning.BusDeadlockDetected",
                                                     "A potential bus deadlock has been detected",
                                                     {{"INTERMEDIARY_RESET", "Bus mapper intermediary reset"},
                                                      {"INTERCONNECT_RESET", "Downstream bus interconnect reset"},
                                                      {"SLAVE_RESET", "Downstream bus slave reset"}}};

std::string unknownValue(const char* name, const std::string& text) {
    return std::string("Parameter '") + name + "' is an unknown value '" + text + "'\n";
}

} // namespace

DEVudMapper::DEVudMapper(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params,
                         uint32_t outputs)
    : zt::Component(instanceName, context), busActiveDuringReset_(kBusActiveDuringReset),
      busDeadlockTrace_(kBusDeadlock) {
    busActiveDuringReset_.define();
    busDeadlockTrace_.define();
    for (uint32_t i = 0; i < outputs; ++i)
        devud_m.push_back(std::make_unique<Bus>());
    adapter_.attach(&devud_s, getInstanceName(), this);
    createSingleValueSlave(SingleValueSlave::Config(1), abortSlave_);
    createSingleValueSlave(SingleValueSlave::Config(0), ignoreSlave_);
    abortTarget_.connect(*abortSlave_);
    ignoreTarget_.connect(*ignoreSlave_);

    publishPort("devud_s", devud_s);
    if (outputs == 1)
        publishPort("devud_m", *devud_m[0]);
    else
        for (uint32_t i = 0; i < outputs; ++i)
            publishPortArrayElement("devud_m", i, *devud_m[i]);
    publishPort("control", control);
    publishPort("reset", reset);

    devud_s.doReadAccess.bind(this, [](void* self, DownstreamRequest<AccessRead>* r) {
        return static_cast<DEVudMapper*>(self)->doAccess(r);
    });
    devud_s.doWriteAccess.bind(this, [](void* self, DownstreamRequest<AccessWrite>* r) {
        return static_cast<DEVudMapper*>(self)->doAccess(r);
    });
    control.allBusMapChanging.bind(this, [](void* self) {
        static_cast<DEVudMapper*>(self)->busMapChanged(0xFFFFFFFF, 0, ~uint64_t(0));
    });
    control.sendAllBusMapChangingToUpstreamPort.bind(this, [](void* self, uint32_t port) {
        auto* mapper = static_cast<DEVudMapper*>(self);
        if (port == 0 && mapper->devud_s.busMapChanged.isBound())
            mapper->devud_s.busMapChanged(0, ~uint64_t(0));
    });

    readParameters(params);

    uint32_t joinMask = 0;
    if (upstreamSnoopHandling_ == forward)
        joinMask |= 0xC00;
    if (dvmFromUpstream_ == forward)
        joinMask |= 0x100;
    if (dvmFromDownstream_ == forward)
        joinMask |= 0x200;
    if (upstreamBusMapChangedHandling_ == bmc_forward || upstreamBusMapChangedHandling_ == use_remapdecisiongroup)
        for (uint32_t i = 0; i < outputs; ++i)
            devud_m[i]->busMapChanged.bindBehaviourObject(
                std::make_unique<zt::BehaviourObject<void(uint64_t, uint64_t), DEVudMapper>>(
                    static_cast<int32_t>(i), this, [](DEVudMapper* m, int32_t index, uint64_t base, uint64_t size) {
                        m->busMapChanged(static_cast<uint32_t>(index), base, size);
                    }));
    for (uint32_t i = 0; i < outputs; ++i)
        devud_s.connectBehaviours(devud_m[i].get(), joinMask);
    wireSideTraffic();
}

// DVM discovery, snoops and resets: what the control port's device handles and what reset does.
void DEVudMapper::wireSideTraffic() {
    dvmNode_ = std::make_unique<MapperDVMNode>(*this);
    if (dvmFromUpstream_ == handle)
        dvmNode_->getPortHandle(0)->bindDownstreamDiscovery(devud_s);
    if (dvmFromDownstream_ == handle)
        for (uint32_t i = 0; i < devud_m.size(); ++i)
            dvmNode_->getPortHandle(i)->bindUpstreamDiscovery(*devud_m[i]);
    if (upstreamSnoopHandling_ == handle) {
        for (auto& output : devud_m) {
            output->aceSnoopRequest.bind(this, [](void* self, ACE::SnoopRequest* snoop) {
                static_cast<DEVudMapper*>(self)->control.handleSnoopRequest(snoop, false);
            });
            output->debugACESnoopRequest.bind(this, [](void* self, ACE::SnoopRequest* snoop) {
                static_cast<DEVudMapper*>(self)->control.handleSnoopRequest(snoop, true);
            });
        }
    }
    control.getDVMNodesCanSendTo.bind(this, [](void* self, std::vector<DVMNodeRecord>& up,
                                               std::vector<DVMNodeRecord>& down) {
        return static_cast<DEVudMapper*>(self)->dvmNode_->getDVMNodesCanSendTo(up, down);
    });
    control.getMyArcIdentifier.bind(this, [](void* self) -> void* {
        return static_cast<DVMNode*>(static_cast<DEVudMapper*>(self)->dvmNode_.get());
    });
    control.printDVMNodes.bind(this, [](void* self, std::ostream& out, const std::string& prefix) {
        static_cast<DEVudMapper*>(self)->dvmNode_->print(out, prefix);
    });
    control.injectSnoopRequest.bind(this, [](void* self, ACE::SnoopRequest* snoop, bool debug) {
        Bus& up = static_cast<DEVudMapper*>(self)->devud_s;
        debug ? up.debugACESnoopRequest(snoop) : up.aceSnoopRequest(snoop);
    });
    control.injectSnoopRequestOnUpstreamPort.bind(this, [](void* self, uint32_t port, ACE::SnoopRequest* snoop,
                                                          bool debug) {
        Bus& up = static_cast<DEVudMapper*>(self)->devud_s;
        if (port == 0)
            debug ? up.debugACESnoopRequest(snoop) : up.aceSnoopRequest(snoop);
    });
    control.reset.bind(this, [](void* self) {
        auto* m = static_cast<DEVudMapper*>(self);
        m->setReset(true);
        m->setReset(false);
    });
    reset.setValue.bind(this, [](void* self, zt::Signal::State state) {
        static_cast<DEVudMapper*>(self)->setReset(state == zt::Signal::Set);
    });
    controlPort().reset.bind(this, [](void* self, int32_t) { static_cast<DEVudMapper*>(self)->dvmNode_->reset(); });
}

void DEVudMapper::setReset(bool asserted) {
    if (!resetSeen_ && busActive_)
        printMessage(getInstanceName() +
                         " - Initial reset is after bus transactions have been observed at the slave port.\n",
                     zt::kSeverityFatal);
    if (asserted && !inReset_) {
        group_.resetDecisions();
        forEach([](ChannelHandlerBase* handler) { handler->reset(); });
    }
    inReset_ = asserted;
    resetSeen_ = true;
}

DEVudMapper::~DEVudMapper() {
    forEach([](ChannelHandlerBase* handler) {
        handler->ownerGone();
        handler->detach();
    });
}

void DEVudMapper::readParameters(const zt::Params& params) {
    std::string dvmUp, dvmDown, snoop, bmc;
    dvmFromUpstream_ = parseMode(params, "handling_of_dvm_messages_from_upstream", kHandlingModes, dvmUp);
    dvmFromDownstream_ = parseMode(params, "handling_of_dvm_messages_from_downstream", kHandlingModes, dvmDown);
    upstreamSnoopHandling_ = parseMode(params, "handling_of_upstream_snoop_requests", kHandlingModes, snoop);
    upstreamBusMapChangedHandling_ = parseMode(params, "handling_of_upstream_busmapchanged", kBusMapChangedModes, bmc);
    std::string message;
    if (dvmFromUpstream_ == error)
        message += unknownValue("handling_of_dvm_messages_from_upstream", dvmUp);
    if (dvmFromDownstream_ == error)
        message += unknownValue("handling_of_dvm_messages_from_downstream", dvmDown);
    if (dvmFromUpstream_ == error || dvmFromDownstream_ == error)
        message += kDvmHelp;
    if (upstreamSnoopHandling_ == error)
        message += unknownValue("handling_of_upstream_snoop_requests", snoop) + kSnoopHelp;
    if (upstreamBusMapChangedHandling_ == bmc_error)
        message += unknownValue("handling_of_upstream_busmapchanged", bmc) + kBusMapChangedHelp;
    if (!message.empty())
        printMessage(message, zt::kSeverityFatal);
}

const char* DEVudMapper::handlingModeName(uint32_t mode) {
    switch (mode) {
    case forward: return "forward";
    case terminate: return "terminate";
    case handle: return "handle";
    default: return "error";
    }
}

const char* DEVudMapper::busMapChangedModeName(uint32_t mode) {
    switch (mode) {
    case bmc_error: return "error";
    case bmc_forward: return "forward";
    case use_remapdecisiongroup: return "use_remapdecisiongroup";
    default: return "ERROR";
    }
}

Bus* DEVudMapper::selectOutput(RemapRequest& request) {
    if (control.remap.isUnbound())
        return devud_m[0].get();
    if (resetSeen_ || upstreamBusMapChangedHandling_ == use_remapdecisiongroup)
        request.addDecisionGroup(&group_);
    const uint32_t output = control.remap(request);
    if (output < devud_m.size())
        return devud_m[output].get();
    return output == PVBUSMAPPER_IGNORE ? &ignoreTarget_ : &abortTarget_;
}

template <class A>
Tx_Result DEVudMapper::doAccess(DownstreamRequest<A>* request) {
    if constexpr (A::isRead) {
        if (node_.claimDiscovery()) {
            for (auto& output : devud_m)
                node_.discover(*output, getInstanceName());
            node_.setName(getInstanceName(), true);
            return Tx_Result::OK;
        }
    }
    busActive_ = true;
    if (inReset_ && !request->channel->attributes().has(TransactionAttributes::kDebug)) {
        ++accessesDuringReset_;
        busActiveDuringReset_.fire();
    }
    SoleTransactionTrackerAndRemapRequest<A> remap(*request, 0, &remappedSinceMapChange_);
    Bus* target = selectOutput(remap);
    if (remap.finish())
        return remap.deviceResult();
    if (EndPointObserver<A>* observer = remap.template getEndPointObserver<A>())
        request->addEndPointObserver(observer);
    if (RemapTransactionIntermediary* intermediary = remap.transactionIntermediary) {
        Channel<A>* channel = request->channel;
        auto* handler = new ChannelHandler<A>(this, &intermediary->routes(), target, channel, remap);
        Tx_Result result;
        if (channel->upstreamRange().empty()) {
            result = request->terminate(handler);
        } else {
            channel->setEndPoint(handler);
            result = channel->access(*request, true);
        }
        handler->complete();
        handler->release();
        return result;
    }
    const bool bound = A::isRead ? target->doReadAccess.isBound() : target->doWriteAccess.isBound();
    if (!bound)
        target = &abortTarget_;
    if constexpr (A::isRead)
        return target->doReadAccess(request);
    else
        return target->doWriteAccess(request);
}

void DEVudMapper::resetOccurred(bool intermediaryReset, bool interconnectReset, bool slaveReset) {
    busDeadlockTrace_.fire(intermediaryReset, interconnectReset, slaveReset);
}

void DEVudMapper::busMapChanged(uint32_t, uint64_t base, uint64_t size) {
    forEach([&](ChannelHandlerBase* handler) { handler->invalidateRange(base, size); });
    if (upstreamBusMapChangedHandling_ == use_remapdecisiongroup) {
        group_.revokeDecisions();
    } else if (devud_s.busMapChanged.isBound()) {
        // A remapped channel's upstream addresses need not be the downstream range that changed.
        if (remappedSinceMapChange_)
            devud_s.busMapChanged(0, ~uint64_t(0));
        else
            devud_s.busMapChanged(base, size);
    }
    remappedSinceMapChange_ = false;
}

zt::ComponentBase* DEVudMapperFactory::instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                                   const zt::Params& params) {
    return new DEVudMapper(instanceName, context, params, outputs_);
}

DEVudMapperFactory* createDEVudModifierFactory() { return new DEVudMapperFactory(1); }
DEVudMapperFactory* createDEVudModifierx2Factory() { return new DEVudMapperFactory(2); }
DEVudMapperFactory* createDEVudMapperFactory() { return new DEVudMapperFactory(64); }
DEVudMapperFactory* createDEVudMapper128Factory() { return new DEVudMapperFactory(128); }
DEVudMapperFactory* createDEVudMapper256Factory() { return new DEVudMapperFactory(256); }

} // namespace pv
