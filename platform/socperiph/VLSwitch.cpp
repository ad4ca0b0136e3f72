#include "platform/socperiph/VLSwitch.h"

#include "framework/component/Banner.h"
#include "framework/devud/BusMapper.h"
#include "vuruvi/Dovi.h"

#include <limits>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using Switch = Component__VLSwitch;

constexpr const char* kType = "VLSwitch";

Switch& vlSwitch(zt::DescriptorComponent& c) { return static_cast<Switch&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { vlSwitch(c).onInit(); };
    b.initPlacement = zt::Placement::AfterWalk;
    return b;
}();

zt::ComponentFactory* mapperFactory() { return pv::createDEVudMapperFactory(); }

zt::ComponentDescriptor describe() {
    using zt::ParameterStorage;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Allow Vaultline secure/normal bus signals to be routed separately";
    PropertyValues properties{kType, d.description, "Bus"};
    properties.version = keepText(zt::versionText());
    d.properties = standardProperties(properties);
    d.parameters = {
        {"secure", vuruvi::DOVI_PARAM_INT, 1, kMin, kMax, "1", "Secure Port", true, true, 0x100001C3,
         ParameterStorage::S32},
        {"normal", vuruvi::DOVI_PARAM_INT, 2, kMin, kMax, "2", "Normal Port", true, true, 0x100001E1,
         ParameterStorage::S32},
    };
    d.ports = {{"devud_input", &zt::makePort<DEVud_93>},
               {"devud_port_a", &zt::makePort<DEVud_93>},
               {"devud_port_b", &zt::makePort<DEVud_93>},
               {"control", &zt::makePort<VLSwitchControl_93>},
               {"mapper_control", &zt::makePort<DEVudMapperControl_93>, 0, true}};
    d.children = {{"devud_mapper", &mapperFactory, {}}};
    d.connections = {{"devud_input", "devud_mapper.devud_s"},
                     {"devud_mapper.control", "mapper_control"},
                     {"devud_mapper.devud_m[0]", "devud_port_a"},
                     {"devud_mapper.devud_m[1]", "devud_port_b"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kVLSwitch = describe();

int32_t decisionOf(uint32_t route) {
    switch (route) {
    case 1: return 0;
    case 2: return 1;
    case 3: return -1;
    default: return -2;
    }
}

} // namespace

Component__VLSwitch::Component__VLSwitch(const std::string& instanceName, zt::SimulationContext* context,
                                         const zt::Params& params)
    : zt::DescriptorComponent(kVLSwitch, instanceName.c_str(), context, params) {
    auto& mapper = *static_cast<DEVudMapperControl_93*>(internalPort("mapper_control"));
    mapper[proto::DEVudMapperControl::remap].bind<&Switch::remap>(this);
    portAs<VLSwitchControl_93>(*this, "control")[proto::VLSwitchControl::routeAccesses].bind(
        this, [](void* self, VLSwitch_InputFilter filter, VLSwitch_RouteOption route) {
            static_cast<Switch*>(self)->routeAccesses(filter, route);
        });
}

Component__VLSwitch::~Component__VLSwitch() = default;

void Component__VLSwitch::onInit() {
    routeAccesses(kSecure, static_cast<uint32_t>(intParameter("secure")));
    routeAccesses(kNormal, static_cast<uint32_t>(intParameter("normal")));
}

void Component__VLSwitch::routeAccesses(uint32_t filter, uint32_t route) {
    const int32_t decision = decisionOf(route);
    bool changed = false;
    if (filter == kSecure || filter == kBoth) {
        changed |= decision != secureDecision_;
        secureDecision_ = decision;
    }
    if (filter == kNormal || filter == kBoth) {
        changed |= decision != normalDecision_;
        normalDecision_ = decision;
    }
    // The mapper remembers decisions per route: they must be asked for again. Without a mapper
    // wired up there is nothing remembered.
    auto& changing = (*static_cast<DEVudMapperControl_93*>(internalPort("mapper_control")))
        [proto::DEVudMapperControl::allBusMapChanging];
    if (!changed)
        return;
    decisions_.revokeDecisions();
    if (changing.isBound())
        changing();
}

uint32_t Component__VLSwitch::remap(pv::RemapRequest& request) {
    request.addDecisionGroup(&decisions_);
    const pv::TransactionAttributes& a = request.liveAttributes ? *request.liveAttributes : request.attributes;
    if (!a.has(pv::TransactionAttributes::kNonAddressRouted))
        return static_cast<uint32_t>(a.has(pv::TransactionAttributes::kNonSecure) ? normalDecision_ : secureDecision_);
    messagef(zt::kSeverityFatal,
             "%s: received a request that is marked as not being routed based on the address\n"
             "field of the transaction.  However, this component routes based on the security world of the\n"
             "transaction which conceptually is part of the address.\n"
             "Typically this indicates a topological error where the bus has been connect to somewhere\n"
             "it shouldn't have.\n",
             getHierarchicalName().c_str());
    return pv::PVBUSMAPPER_ABORT;
}

zt::ComponentFactory* VLSwitch_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__VLSwitch, kVLSwitch>();
}

} // namespace Tovo4_RD_Halvard_NMS
