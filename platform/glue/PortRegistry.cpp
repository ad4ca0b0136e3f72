#include "platform/glue/PortRegistry.h"

#include "framework/timing/ClockSignal.h"
#include "framework/timing/ClockTimer.h"
#include "framework/timing/ValuePort64.h"
#include "platform/glue/ProtocolCatalogue.h"

#include <stdexcept>

namespace glue {

namespace {

template <class P>
std::unique_ptr<zt::Port> make() {
    return std::make_unique<GeneratedPort<P>>();
}

template <class P>
ProtocolEntry entry() {
    return {P::name, P::typeName, P::protocolId ? P::protocolId : "", &make<P>};
}

// Every behaviour is a connector of the framework's three front ends over its signature, so
// a generated port and a framework port of one protocol hold connectors of the same types.
template <class P, size_t... K>
constexpr bool usesFrameworkConnectors(std::index_sequence<K...>) {
    return ((ConnectorTraits<ConnectorAt<P, K>>::side == Side::Master ||
             ConnectorTraits<ConnectorAt<P, K>>::side == Side::Slave ||
             ConnectorTraits<ConnectorAt<P, K>>::side == Side::Peer) &&
            ...);
}
#define TOVO_GLUE_CHECK(Proto)                                                                                  \
    static_assert(usesFrameworkConnectors<proto::Proto>(std::make_index_sequence<kBehaviourCount<proto::Proto>>{}), \
                  #Proto);
TOVO_GLUE_CATALOGUE(TOVO_GLUE_CHECK)
#undef TOVO_GLUE_CHECK

template <class Framework, class P, size_t K>
constexpr bool same = std::is_same_v<std::remove_reference_t<Framework>, ConnectorAt<P, K>>;
static_assert(same<decltype(pv::Bus::read), proto::DEVud, proto::DEVud::read>);
static_assert(same<decltype(pv::Bus::doWriteAccess), proto::DEVud, proto::DEVud::doWriteAccess>);
static_assert(same<decltype(pv::BusSlaveControl::provideReadWriteStorageEx), proto::DEVudSlaveControl,
                   proto::DEVudSlaveControl::provideReadWriteStorageEx>);
static_assert(same<decltype(zt::Signal::setValue), proto::Signal, proto::Signal::setValue>);
static_assert(same<decltype(zt::ClockSignal::setClock), proto::ClockSignal, proto::ClockSignal::setClock>);
static_assert(same<decltype(zt::ZTControlProtocol::message), proto::Builtin__ControlProtocol,
                   proto::Builtin__ControlProtocol::message>);
static_assert(same<decltype(zt::TimerControl64::remaining), proto::TimerControl64, proto::TimerControl64::remaining>);
static_assert(same<decltype(zt::ValuePort64::setValue), proto::ValueStatePort64, proto::ValueStatePort64::setValue>);

} // namespace

const std::vector<ProtocolEntry>& protocolCatalogue() {
#define TOVO_GLUE_ENTRY(Proto) entry<proto::Proto>(),
    static const std::vector<ProtocolEntry> catalogue{TOVO_GLUE_CATALOGUE(TOVO_GLUE_ENTRY) entry<proto::VirtualEthernet>(),
                                                      entry<proto::ValueStatePort64>()};
#undef TOVO_GLUE_ENTRY
    return catalogue;
}

const ProtocolEntry* findProtocol(const std::string& name) {
    for (const ProtocolEntry& e : protocolCatalogue()) {
        if (name == e.name || name == e.typeName)
            return &e;
    }
    return nullptr;
}

std::unique_ptr<zt::Port> makePort(const std::string& protocol) {
    const ProtocolEntry* e = findProtocol(protocol);
    if (!e)
        throw std::invalid_argument("unknown port protocol '" + protocol + "'");
    return e->make();
}

} // namespace glue
