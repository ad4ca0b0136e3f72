#pragma once
// Every generated protocol as one descriptor: its name, its protocol id (or none), its
// behaviours in order with their side and signature, and its default bindings. GeneratedPort
// turns a descriptor into the port class X_93, protocol_X and protocol_X__Implementation.
//
// A behaviour list is written once, as B(name, Side, signature) rows; the descriptor derives
// the names, the connector types and one position constant per behaviour from it, so code
// reaches a behaviour as port[P::name], checked at compile time.

#include "framework/component/SchedulerInterface.h"
#include "framework/component/StandardPorts.h"
#include "framework/component/ZTControlProtocol.h"
#include "framework/devud/BusPorts.h"
#include "platform/glue/GeneratedPort.h"
#include "platform/glue/GlueTypes.h"
#include "platform/glue/ProtocolIds.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace glue {

template <class... T>
struct DropLast;
template <class... T>
struct DropLast<std::tuple<T...>> {
    template <size_t... I>
    static auto take(std::index_sequence<I...>) -> std::tuple<std::tuple_element_t<I, std::tuple<T...>>...>;
    using type = decltype(take(std::make_index_sequence<sizeof...(T) - 1>{}));
};

} // namespace glue

#define TOVO_GLUE_ENUM(name, side, ...) name,
#define TOVO_GLUE_CONST(name, side, ...) static constexpr ::glue::Index<k::name> name{};
#define TOVO_GLUE_TYPE(name, side, ...) ::glue::side<__VA_ARGS__>,
#define TOVO_GLUE_NAME(name, side, ...) #name,

// The trailing void closes the type list that every row ends with a comma.
#define TOVO_GLUE_DESCRIPTOR(Proto, TypeName, Id, Rows)                                                       \
    struct Proto {                                                                                             \
        static constexpr const char* name = #Proto;                                                            \
        static constexpr const char* typeName = TypeName;                                                      \
        static constexpr const char* protocolId = Id;                                                          \
        struct k {                                                                                             \
            enum : size_t { Rows(TOVO_GLUE_ENUM) };                                                            \
        };                                                                                                     \
        Rows(TOVO_GLUE_CONST)                                                                                  \
        using Connectors = typename ::glue::DropLast<std::tuple<Rows(TOVO_GLUE_TYPE) void>>::type;            \
        static constexpr const char* names[] = {Rows(TOVO_GLUE_NAME)};                                         \
    };

#define TOVO_GLUE_PROTOCOL(Proto, Id, Rows) \
    TOVO_GLUE_DESCRIPTOR(Proto, "Tovo4_RD_Halvard_NMS::" #Proto "_93", Id, Rows)

namespace glue::proto {

using FrequencySource = zt::v1_scheduler::FrequencySource;
using DoviMap = std::map<std::string, vuruvi::CAInterface*>;
using DVMNodes = std::vector<pv::DVMNodeRecord>;

// Control and bus protocols.

#define ROWS(B)                                                                 \
    B(configure, Slave, void(const zt::Params&))                                \
    B(init, Slave, void())                                                      \
    B(interconnect, Slave, void())                                              \
    B(reset, Slave, void(int))                                                  \
    B(loadApplicationFile, Slave, void(const std::string&))                     \
    B(serializeState, Slave, void(const char*, cp::SerializationInterface*))    \
    B(interrupt, Slave, void())                                                 \
    B(disconnect, Slave, void())                                                \
    B(terminate, Slave, void())                                                 \
    B(populateDoviMap, Slave, void(DoviMap&, const std::string&))               \
    B(step, Slave, void())                                                      \
    B(getProperty, Slave, std::string(const std::string&))                      \
    B(bypass, Slave, std::string(const std::string&))                           \
    B(callSimEngine, Master, std::string(const std::string&))                   \
    B(run, Slave, void())                                                       \
    B(stop, Slave, void())                                                      \
    B(idle, Peer, void())                                                       \
    B(quit, Master, void())                                                     \
    B(setSimulationEngine, Slave, void(zt::SimulationEngine*))                  \
    B(message, Master, void(const std::string&, int))
TOVO_GLUE_PROTOCOL(Builtin__ControlProtocol, ids::kControl, ROWS)
#undef ROWS

#define ROWS(B)                                                             \
    B(mapRange, Slave, zt::Port*(uint64_t, uint64_t, uint64_t, uint64_t))   \
    B(mapDefault, Slave, zt::Port*())                                       \
    B(unmapRange, Slave, void(zt::Port*))
TOVO_GLUE_PROTOCOL(Builtin__AddressablePortProtocol, ids::kAddressablePort, ROWS)
#undef ROWS

#define ROWS(B)                                                                                    \
    B(read, Slave, pv::Tx_Result(pv::ReadTransaction))                                             \
    B(write, Slave, pv::Tx_Result(pv::WriteTransaction))                                           \
    B(debugRead, Slave, pv::Tx_Result(pv::ReadTransaction))                                        \
    B(debugWrite, Slave, pv::Tx_Result(pv::WriteTransaction))                                      \
    B(busMapChanged, Master, void(uint64_t, uint64_t))                                             \
    B(discoverDownstreamChildDVMNodes, Slave, void(DVM::DownstreamVisitor*))                       \
    B(discoverUpstreamParentDVMNodes, Master, void(DVM::UpstreamVisitor*))                         \
    B(aceSnoopRequest, Master, void(ACE::SnoopRequest*))                                           \
    B(debugACESnoopRequest, Master, void(ACE::SnoopRequest*))                                      \
    B(doReadAccess, Slave, pv::Tx_Result(pv::DownstreamRequest<pv::AccessRead>*))                 \
    B(doWriteAccess, Slave, pv::Tx_Result(pv::DownstreamRequest<pv::AccessWrite>*))
TOVO_GLUE_PROTOCOL(DEVud, ids::kDEVud, ROWS)
#undef ROWS

#define ROWS(B)                                                             \
    B(read, Slave, pv::Tx_Result(pv::ReadTransaction))                      \
    B(write, Slave, pv::Tx_Result(pv::WriteTransaction))                    \
    B(debugRead, Slave, pv::Tx_Result(pv::ReadTransaction))                 \
    B(debugWrite, Slave, pv::Tx_Result(pv::WriteTransaction))               \
    B(revokePrefetch, Master, void(pv::RevokeTransaction*, zt::range_t<uint64_t>))
TOVO_GLUE_PROTOCOL(PVDevice, ids::kPVDevice, ROWS)
#undef ROWS

#define ROWS(B)                                                                                     \
    B(setFillPattern, Slave, void(uint32_t, uint32_t))                                              \
    B(setAccess, Slave, void(uint64_t, uint64_t, pv::accessType, pv::accessMode))                   \
    B(getReadStorage, Slave, const uint8_t*(uint64_t, uint64_t*))                                   \
    B(getWriteStorage, Slave, uint8_t*(uint64_t, uint64_t*))                                        \
    B(getRegionIterHandle, Slave, uint32_t())                                                       \
    B(getNextRegionInfo, Slave, bool(uint32_t, pv::DEVudSlaveRegionInfo*))                          \
    B(closeRegionIterHandle, Slave, void(uint32_t))                                                 \
    B(provideReadStorage, Slave, void(uint64_t, uint64_t, const uint8_t*))                          \
    B(provideReadStorageEx, Slave, void(uint64_t, uint64_t, const uint8_t*, double))                \
    B(provideWriteStorage, Slave, void(uint64_t, uint64_t, uint8_t*))                               \
    B(provideWriteStorageEx, Slave, void(uint64_t, uint64_t, uint8_t*, double))                     \
    B(provideReadWriteStorage, Slave, void(uint64_t, uint64_t, uint8_t*))                           \
    B(provideReadWriteStorageEx, Slave, void(uint64_t, uint64_t, uint8_t*, double, double))         \
    B(configure, Slave, void(pv::slave_config_t*))                                                  \
    B(reset, Slave, void())
TOVO_GLUE_PROTOCOL(DEVudSlaveControl, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                                                                                         \
    B(remap, Slave, uint32_t(pv::RemapRequest&))                                                        \
    B(allBusMapChanging, Master, void())                                                                \
    B(sendAllBusMapChangingToUpstreamPort, Master, void(uint32_t))                                      \
    B(handleDownstreamDVMMessageFromUpstream, Slave, DVM::error_response_t(uint32_t, void*, DVM::Message*)) \
    B(handleUpstreamDVMMessageFromDownstream, Slave, DVM::error_response_t(uint32_t, void*, DVM::Message*)) \
    B(getDVMNodesCanSendTo, Master, bool(DVMNodes&, DVMNodes&))                                         \
    B(getMyArcIdentifier, Master, void*())                                                              \
    B(printDVMNodes, Master, void(std::ostream&, const std::string&))                                   \
    B(handleSnoopRequest, Slave, void(ACE::SnoopRequest*, bool))                                        \
    B(injectSnoopRequest, Master, void(ACE::SnoopRequest*, bool))                                       \
    B(reset, Master, void())
TOVO_GLUE_PROTOCOL(DEVudMapperControl, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                                                                                           \
    B(checkPermission, Slave, bool(const pv::TransactionAttributes*, uint64_t, bool, pv::RemapRequest&, bool&)) \
    B(isEnabled, Slave, bool())                                                                           \
    B(isSecureSlave, Slave, bool())                                                                       \
    B(setConfig, Master, void(bool, bool, uint32_t))
TOVO_GLUE_PROTOCOL(VLFilterControl, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                                                                                         \
    B(identify, Slave, void(uint32_t, const pv::TransactionAttributes*, bool*, uint32_t*, uint32_t*))   \
    B(identify_2, Slave,                                                                                \
      void(uint32_t, const pv::TransactionAttributes*, uint32_t*, uint64_t*, uint32_t*,                 \
           SMMUv3Xandel::smmuv3xandel_identify_protocol_extra_t*))
TOVO_GLUE_PROTOCOL(SMMUv3XandelIdentifyProtocol, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                                     \
    B(loadFlashFile, Slave, uint32_t(FlashLoader*)) \
    B(saveFlashFile, Slave, uint32_t(FlashLoader*))
TOVO_GLUE_PROTOCOL(FlashLoaderPort, nullptr, ROWS)
#undef ROWS

// Clock, timer and scheduler protocols.

#define ROWS(B)                                     \
    B(setClock, Peer, void(FrequencySource*))       \
    B(getClock, Peer, FrequencySource*())           \
    B(rateInHz, Peer, double())                     \
    B(currentTicks, Peer, uint64_t())
TOVO_GLUE_PROTOCOL(ClockSignal, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                             \
    B(set, Peer, void(uint32_t, uint32_t))  \
    B(set64, Peer, void(uint64_t, uint64_t))
TOVO_GLUE_PROTOCOL(ClockRateControl, nullptr, ROWS)
#undef ROWS

#define ROWS(B) B(signal, Peer, uint32_t())
TOVO_GLUE_PROTOCOL(TimerCallback, nullptr, ROWS)
#undef ROWS

#define ROWS(B) B(signal, Peer, uint64_t())
TOVO_GLUE_PROTOCOL(TimerCallback64, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                      \
    B(cancel, Slave, void())         \
    B(set, Slave, void(uint32_t))    \
    B(isSet, Slave, bool())          \
    B(remaining, Slave, uint32_t())
TOVO_GLUE_PROTOCOL(TimerControl, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                      \
    B(cancel, Slave, void())         \
    B(set, Slave, void(uint64_t))    \
    B(isSet, Slave, bool())          \
    B(remaining, Slave, uint64_t())
TOVO_GLUE_PROTOCOL(TimerControl64, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                                                                         \
    B(waitTicks, Slave, void(uint64_t))                                                 \
    B(setupThread, Slave, void(uint32_t, void*, const zt::SchedulerThreadParameters*))  \
    B(threadProc, Master, void(uint32_t, void*))
TOVO_GLUE_PROTOCOL(SchedulerThreadControl, nullptr, ROWS)
#undef ROWS

#define ROWS(B)               \
    B(wait, Slave, void())    \
    B(notify, Slave, void())
TOVO_GLUE_PROTOCOL(SchedulerThreadEventControl, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                                     \
    B(getCounterValue, Master, uint64_t())          \
    B(requestSignalUpdate, Master, void(uint64_t))  \
    B(signalUpdate, Slave, void())                  \
    B(setEnabled, Slave, void(bool))                \
    B(requestEventUpdate, Master, void(uint64_t))   \
    B(eventUpdate, Slave, void())
TOVO_GLUE_PROTOCOL(CounterInterface, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                         \
    B(getValue, Master, uint64_t())     \
    B(getRunState, Master, uint32_t())
TOVO_GLUE_PROTOCOL(InstructionCount, nullptr, ROWS)
#undef ROWS

// Signal and value protocols.

#define ROWS(B) B(setValue, Peer, void(zt::Signal::State))
TOVO_GLUE_PROTOCOL(Signal, ids::kSignal, ROWS)
#undef ROWS

#define ROWS(B)                                     \
    B(setValue, Peer, void(zt::Signal::State))      \
    B(getValue, Peer, zt::Signal::State())
TOVO_GLUE_PROTOCOL(StateSignal, ids::kStateSignal, ROWS)
#undef ROWS

#define ROWS(B) B(setValue, Peer, void(uint32_t))
TOVO_GLUE_PROTOCOL(Value, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                         \
    B(setValue, Peer, void(uint32_t))   \
    B(getValue, Peer, uint32_t())
TOVO_GLUE_PROTOCOL(ValueState, nullptr, ROWS)
#undef ROWS

// Device protocols.

#define ROWS(B)                             \
    B(dataTransmit, Peer, void(uint16_t))   \
    B(dataReceive, Peer, uint16_t())        \
    B(signalsSet, Peer, void(uint8_t))      \
    B(signalsGet, Peer, uint8_t())
TOVO_GLUE_PROTOCOL(SerialData, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                                     \
    B(setClockData, Peer, void(ps2clockdata_state)) \
    B(getData, Peer, uint8_t())                     \
    B(putData, Peer, void(uint8_t))
TOVO_GLUE_PROTOCOL(PS2Data, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                          \
    B(keyDown, Slave, void(ATKeyCode))   \
    B(keyUp, Slave, void(ATKeyCode))
TOVO_GLUE_PROTOCOL(KeyboardStatus, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                              \
    B(mouseMove, Slave, void(int, int))      \
    B(mouseButton, Slave, void(uint8_t, bool))
TOVO_GLUE_PROTOCOL(MouseStatus, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                                                     \
    B(lock, Slave, const VisRasterLayout*())                        \
    B(unlock, Slave, void())                                        \
    B(update, Slave, void(int, int, uint32_t, uint32_t))            \
    B(setPreferredLayout, Slave, void(uint32_t, uint32_t, uint32_t))
TOVO_GLUE_PROTOCOL(LCD, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                                             \
    B(cmd, Slave, mmc_resp_t(mmc_cmd_t, uint32_t, void*))   \
    B(Rx, Master, bool(const uint8_t*, uint32_t))           \
    B(Rx_rdy, Slave, void())                                \
    B(Tx, Master, bool(uint8_t*, uint32_t))                 \
    B(Tx_done, Slave, void())                               \
    B(cmd_name, Slave, const char*(mmc_cmd_t))
TOVO_GLUE_PROTOCOL(MMC_Protocol, nullptr, ROWS)
#undef ROWS

// Protocols of the subsystem units.

#define ROWS(B) B(signal, Slave, void())
TOVO_GLUE_PROTOCOL(AsyncSignalCallback, nullptr, ROWS)
TOVO_GLUE_PROTOCOL(AsyncSignalControl, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                                             \
    B(prequest, Slave, zt::PChannel::presp_t(uint32_t))     \
    B(pactive, Master, void(uint32_t))
TOVO_GLUE_PROTOCOL(PChannel, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                                                                           \
    B(createTransactionGenerator, Slave, pv::TransactionGenerator*())                     \
    B(createStreamingTransactionGenerator, Slave, pv::StreamingTransactionGenerator*())   \
    B(createRandomContextTransactionGenerator, Slave, pv::RandomContextTransactionGenerator*()) \
    B(reset, Slave, void())
TOVO_GLUE_PROTOCOL(PVTransactionMaster, nullptr, ROWS)
#undef ROWS

#define ROWS(B) B(setValue, Peer, void(uint64_t))
TOVO_GLUE_PROTOCOL(Value_64, nullptr, ROWS)
#undef ROWS

#define ROWS(B) \
    B(identify, Slave, void(const pv::TransactionAttributes*, bool, uint32_t, uint32_t*, uint32_t*))
TOVO_GLUE_PROTOCOL(Kaltor_BASE_IDENTIFY, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                                                 \
    B(message_printer, Peer, void(uint32_t, std::string))       \
    B(wakeup_in_ticks, Peer, void(uint32_t))                    \
    B(cancel_wakeup_timer, Peer, void())                        \
    B(update_abort, Peer, void(bool))                           \
    B(update_irq, Peer, void(uint32_t, bool))
TOVO_GLUE_PROTOCOL(DX630CppToRuma, nullptr, ROWS)
#undef ROWS

#define ROWS(B) B(gui_callback, Slave, void())
TOVO_GLUE_PROTOCOL(GUIPollCallback, nullptr, ROWS)
#undef ROWS

#define ROWS(B) B(setLayoutInfo, Slave, void(int, int, uint32_t, uint32_t))
TOVO_GLUE_PROTOCOL(LCDLayoutInfo, nullptr, ROWS)
#undef ROWS

#define ROWS(B) B(getKaltor, Slave, Kaltor::kaltor_if*())
TOVO_GLUE_PROTOCOL(Kaltor_Internals, nullptr, ROWS)
#undef ROWS

#define ROWS(B) B(routeAccesses, Slave, void(VLSwitch_InputFilter, VLSwitch_RouteOption))
TOVO_GLUE_PROTOCOL(VLSwitchControl, nullptr, ROWS)
#undef ROWS

#define ROWS(B)                                                     \
    B(getEvent, Slave, bool(VisEvent*))                             \
    B(putEvent, Slave, void(const VisEvent*))                       \
    B(registerVisRegion, Slave, void(VisRegion*, const char*))      \
    B(processEvents, Master, void())
TOVO_GLUE_PROTOCOL(VisEventRecorderProtocol, nullptr, ROWS)
#undef ROWS

// Ports of devices built later, here so the board can wire them first.

#define ROWS(B)                                     \
    B(sendToSlave, Slave, void(EthernetFrame*))     \
    B(sendToMaster, Master, void(EthernetFrame*))
TOVO_GLUE_DESCRIPTOR(VirtualEthernet, "VirtualEthernet", nullptr, ROWS)
#undef ROWS

#define ROWS(B)                         \
    B(setValue, Peer, void(uint64_t))   \
    B(getValue, Peer, uint64_t())
TOVO_GLUE_DESCRIPTOR(ValueStatePort64, "zt::ValueStatePort64", nullptr, ROWS)
#undef ROWS

} // namespace glue::proto

namespace glue {

template <>
struct DefaultsOf<proto::DEVudSlaveControl> {
    using P = proto::DEVudSlaveControl;
    using type = std::tuple<ForwardDefault<P::provideReadStorage, P::provideReadStorageEx>,
                            ForwardDefault<P::provideWriteStorage, P::provideWriteStorageEx>,
                            ForwardDefault<P::provideReadWriteStorage, P::provideReadWriteStorageEx>>;
};
template <>
struct DefaultsOf<proto::Value> {
    using type = std::tuple<NothingDefault<proto::Value::setValue>>;
};
template <>
struct DefaultsOf<proto::Value_64> {
    using type = std::tuple<NothingDefault<proto::Value_64::setValue>>;
};
// A value port's setValue does nothing unconnected; its state adds getValue without a default.
template <>
struct DefaultsOf<proto::ValueStatePort64> {
    using type = std::tuple<NothingDefault<proto::ValueStatePort64::setValue>>;
};

} // namespace glue

// The names the rest of the platform knows the classes by.
#define TOVO_GLUE_NAMES(Proto)                                                                         \
    using protocol_##Proto = ::glue::Protocol<::glue::proto::Proto>;                                  \
    namespace Tovo4_RD_Halvard_NMS {                                                                  \
    using Proto##_93 = ::glue::GeneratedPort<::glue::proto::Proto>;                                   \
    using protocol_##Proto##__Implementation = ::glue::Implementation<::glue::proto::Proto>;          \
    }

#define TOVO_GLUE_CATALOGUE(X)                                                                           \
    X(Builtin__ControlProtocol) X(Builtin__AddressablePortProtocol) X(DEVud) X(PVDevice)                \
    X(DEVudSlaveControl) X(DEVudMapperControl) X(VLFilterControl) X(SMMUv3XandelIdentifyProtocol)        \
    X(FlashLoaderPort) X(ClockSignal) X(ClockRateControl) X(TimerCallback) X(TimerCallback64)            \
    X(TimerControl) X(TimerControl64) X(SchedulerThreadControl) X(SchedulerThreadEventControl)           \
    X(CounterInterface) X(InstructionCount) X(Signal) X(StateSignal) X(Value) X(ValueState)              \
    X(SerialData) X(PS2Data) X(KeyboardStatus) X(MouseStatus) X(LCD) X(MMC_Protocol)                     \
    X(AsyncSignalCallback) X(AsyncSignalControl) X(PChannel) X(PVTransactionMaster) X(Value_64)          \
    X(Kaltor_BASE_IDENTIFY) X(DX630CppToRuma) X(GUIPollCallback) X(LCDLayoutInfo) X(Kaltor_Internals)    \
    X(VLSwitchControl) X(VisEventRecorderProtocol)

TOVO_GLUE_CATALOGUE(TOVO_GLUE_NAMES)

using VirtualEthernet = ::glue::GeneratedPort<::glue::proto::VirtualEthernet>;
namespace zt {
using ValueStatePort64 = ::glue::GeneratedPort<::glue::proto::ValueStatePort64>;
}
