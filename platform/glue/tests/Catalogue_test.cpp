#include "platform/glue/PortRegistry.h"
#include "platform/glue/ProtocolCatalogue.h"

#include "framework/component/DirectedConnectorBase.h"
#include "framework/component/PeerConnectorBase.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Tovo4_RD_Halvard_NMS;

// Side letter (M master, S slave, P peer) and name of every behaviour, in port order.
std::string listing(const zt::Port& port) {
    std::string out;
    for (const zt::Port::Behaviour& b : port.behaviours()) {
        const zt::DirectedConnectorBase* directed = b.connector->asDirectedConnector();
        const char side = directed ? (directed->role() == 0 ? 'M' : 'S') : (b.connector->asPeerConnector() ? 'P' : '?');
        out += std::string(out.empty() ? "" : " ") + side + ":" + b.name;
    }
    return out;
}

struct Row {
    const char* protocol;
    const char* protocolId;
    const char* behaviours;
};

const Row kCatalogue[] = {
    {"Builtin__ControlProtocol", "Vyx::Builtin.ControlProtocol",
     "S:configure S:init S:interconnect S:reset S:loadApplicationFile S:serializeState S:interrupt S:disconnect "
     "S:terminate S:populateDoviMap S:step S:getProperty S:bypass M:callSimEngine S:run S:stop P:idle M:quit "
     "S:setSimulationEngine M:message"},
    {"Builtin__AddressablePortProtocol", "Vyx::Builtin.AddressablePortProtocol",
     "S:mapRange S:mapDefault S:unmapRange"},
    {"DEVud", "Vyx::pv.DEVud",
     "S:read S:write S:debugRead S:debugWrite M:busMapChanged S:discoverDownstreamChildDVMNodes "
     "M:discoverUpstreamParentDVMNodes M:aceSnoopRequest M:debugACESnoopRequest S:doReadAccess S:doWriteAccess"},
    {"PVDevice", "Vyx::pv.PVDevice", "S:read S:write S:debugRead S:debugWrite M:revokePrefetch"},
    {"DEVudSlaveControl", "",
     "S:setFillPattern S:setAccess S:getReadStorage S:getWriteStorage S:getRegionIterHandle S:getNextRegionInfo "
     "S:closeRegionIterHandle S:provideReadStorage S:provideReadStorageEx S:provideWriteStorage "
     "S:provideWriteStorageEx S:provideReadWriteStorage S:provideReadWriteStorageEx S:configure S:reset"},
    {"DEVudMapperControl", "",
     "S:remap M:allBusMapChanging M:sendAllBusMapChangingToUpstreamPort S:handleDownstreamDVMMessageFromUpstream "
     "S:handleUpstreamDVMMessageFromDownstream M:getDVMNodesCanSendTo M:getMyArcIdentifier M:printDVMNodes "
     "S:handleSnoopRequest M:injectSnoopRequest M:reset"},
    {"VLFilterControl", "", "S:checkPermission S:isEnabled S:isSecureSlave M:setConfig"},
    {"SMMUv3XandelIdentifyProtocol", "", "S:identify S:identify_2"},
    {"FlashLoaderPort", "", "S:loadFlashFile S:saveFlashFile"},
    {"ClockSignal", "", "P:setClock P:getClock P:rateInHz P:currentTicks"},
    {"ClockRateControl", "", "P:set P:set64"},
    {"TimerCallback", "", "P:signal"},
    {"TimerCallback64", "", "P:signal"},
    {"TimerControl", "", "S:cancel S:set S:isSet S:remaining"},
    {"TimerControl64", "", "S:cancel S:set S:isSet S:remaining"},
    {"SchedulerThreadControl", "", "S:waitTicks S:setupThread M:threadProc"},
    {"SchedulerThreadEventControl", "", "S:wait S:notify"},
    {"CounterInterface", "",
     "M:getCounterValue M:requestSignalUpdate S:signalUpdate S:setEnabled M:requestEventUpdate S:eventUpdate"},
    {"InstructionCount", "", "M:getValue M:getRunState"},
    {"Signal", "Vyx::zt.Signal", "P:setValue"},
    {"StateSignal", "Vyx::zt.StateSignal", "P:setValue P:getValue"},
    {"Value", "", "P:setValue"},
    {"ValueState", "", "P:setValue P:getValue"},
    {"SerialData", "", "P:dataTransmit P:dataReceive P:signalsSet P:signalsGet"},
    {"PS2Data", "", "P:setClockData P:getData P:putData"},
    {"KeyboardStatus", "", "S:keyDown S:keyUp"},
    {"MouseStatus", "", "S:mouseMove S:mouseButton"},
    {"LCD", "", "S:lock S:unlock S:update S:setPreferredLayout"},
    {"MMC_Protocol", "", "S:cmd M:Rx S:Rx_rdy M:Tx S:Tx_done S:cmd_name"},
    {"AsyncSignalCallback", "", "S:signal"},
    {"AsyncSignalControl", "", "S:signal"},
    {"PChannel", "", "S:prequest M:pactive"},
    {"PVTransactionMaster", "",
     "S:createTransactionGenerator S:createStreamingTransactionGenerator "
     "S:createRandomContextTransactionGenerator S:reset"},
    {"Value_64", "", "P:setValue"},
    {"Kaltor_BASE_IDENTIFY", "", "S:identify"},
    {"DX630CppToRuma", "",
     "P:message_printer P:wakeup_in_ticks P:cancel_wakeup_timer P:update_abort P:update_irq"},
    {"GUIPollCallback", "", "S:gui_callback"},
    {"LCDLayoutInfo", "", "S:setLayoutInfo"},
    {"Kaltor_Internals", "", "S:getKaltor"},
    {"VLSwitchControl", "", "S:routeAccesses"},
    {"VisEventRecorderProtocol", "", "S:getEvent S:putEvent S:registerVisRegion M:processEvents"},
    {"VirtualEthernet", "", "S:sendToSlave M:sendToMaster"},
    {"zt::ValueStatePort64", "", "P:setValue P:getValue"},
};

std::string dumpOf(const zt::Port& port) {
    testing::internal::CaptureStdout();
    port.dump();
    return testing::internal::GetCapturedStdout();
}

TEST(ProtocolCatalogue, EveryProtocolHasItsBehavioursSidesAndId) {
    ASSERT_EQ(std::size(kCatalogue), glue::protocolCatalogue().size());
    for (const Row& row : kCatalogue) {
        SCOPED_TRACE(row.protocol);
        std::unique_ptr<zt::Port> port = glue::makePort(row.protocol);
        EXPECT_EQ(row.behaviours, listing(*port));
        EXPECT_EQ(row.protocolId, port->getProtocolID());
        EXPECT_EQ("(unpublished port)", port->getName());
        EXPECT_NE(std::string::npos, dumpOf(*port).find(std::string("ProtocolID : ") + row.protocolId + "\n"));
    }
}

TEST(ProtocolCatalogue, PortClassesCarryTheirGeneratedNames) {
    EXPECT_EQ("Tovo4_RD_Halvard_NMS::DEVud_93", glue::makePort("DEVud")->getTypeName());
    EXPECT_EQ("Tovo4_RD_Halvard_NMS::Builtin__ControlProtocol_93", Builtin__ControlProtocol_93().getTypeName());
    EXPECT_EQ("zt::ValueStatePort64", zt::ValueStatePort64().getTypeName());
    // The port class name finds the protocol too.
    EXPECT_EQ("P:setValue", listing(*glue::makePort("Tovo4_RD_Halvard_NMS::Signal_93")));
    EXPECT_EQ(glue::proto::DEVud::doWriteAccess, DEVud_93::index("doWriteAccess"));
}

TEST(ProtocolCatalogue, AnUnknownProtocolNameIsAnErrorNamingIt) {
    for (const char* name : {"DEVUD", "", "Vyx::pv.DEVud"}) {
        try {
            glue::makePort(name);
            ADD_FAILURE() << name;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ("unknown port protocol '" + std::string(name) + "'", e.what());
        }
    }
    EXPECT_EQ(nullptr, glue::findProtocol("DEVudd"));
}

// A peer that implements the extended storage behaviours of a slave-control port.
struct StorageOwner {
    std::vector<std::string> calls;
    pv::BusSlaveControl port;
    StorageOwner() {
        port.provideReadStorageEx.bind<&StorageOwner::readEx>(this);
        port.provideReadWriteStorageEx.bind<&StorageOwner::readWriteEx>(this);
        port.provideReadStorage.bind<&StorageOwner::read>(this);
    }
    void readEx(uint64_t a, uint64_t b, const uint8_t* p, double t) { record("readEx", a, b, p, t, -1); }
    void readWriteEx(uint64_t a, uint64_t b, uint8_t* p, double r, double w) { record("readWriteEx", a, b, p, r, w); }
    void read(uint64_t a, uint64_t b, const uint8_t* p) { record("read", a, b, p, -1, -1); }
    void record(const char* what, uint64_t a, uint64_t b, const void* p, double x, double y) {
        std::ostringstream out;
        out << what << " " << a << " " << b << " " << p << " " << x << " " << y;
        calls.push_back(out.str());
    }
};

TEST(ProtocolCatalogue, SlaveControlDefaultsForwardToTheExtendedFormsWithZeros) {
    StorageOwner owner;
    DEVudSlaveControl_93 control;
    using P = glue::proto::DEVudSlaveControl;
    control.connect(owner.port);
    uint8_t buffer[4];
    std::ostringstream pointer;
    pointer << static_cast<const void*>(buffer);

    control.at<P::provideReadWriteStorage>()(0x1000, 0x2000, buffer);
    // The peer binds provideReadStorage itself: the default is not used.
    control.at<P::provideReadStorage>()(1, 2, buffer);
    // Through the implementation object as well.
    control.protocol().call<P::provideReadWriteStorage>(uint64_t(3), uint64_t(4), buffer);
    EXPECT_EQ((std::vector<std::string>{"readWriteEx 4096 8192 " + pointer.str() + " 0 0",
                                        "read 1 2 " + pointer.str() + " -1 -1",
                                        "readWriteEx 3 4 " + pointer.str() + " 0 0"}),
              owner.calls);

    // Unconnected, the defaults make the plain forms bound, unlike the bus library's port.
    DEVudSlaveControl_93 alone;
    pv::BusSlaveControl library;
    EXPECT_FALSE(alone.at<P::provideReadStorage>().isUnbound());
    EXPECT_TRUE(library.provideReadStorage.isUnbound());
    EXPECT_TRUE(alone.at<P::provideReadStorageEx>().isUnbound());
}

TEST(ProtocolCatalogue, AnUnconnectedValuePortDoesNothing) {
    Value_93 value;
    EXPECT_FALSE(value.at<0>().isUnbound());
    testing::internal::CaptureStderr();
    value.at<0>()(7);
    value.protocol().call<0>(8u);
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    Value_64_93 value64;
    EXPECT_FALSE(value64.at<0>().isUnbound());
    ValueState_93 state;
    EXPECT_TRUE(state.at<0>().isUnbound());
}

TEST(ProtocolCatalogue, AnUnconnectedSignalReportsAnUndefinedBehaviourThroughItsImplementation) {
    Signal_93 signal;
    EXPECT_TRUE(signal.at<0>().isUnbound());
    protocol_Signal& asInterface = signal.protocol();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    asInterface.call<0>(zt::Signal::Set);
    EXPECT_EQ("*** Call to undefined behaviour:\n", testing::internal::GetCapturedStderr());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("PeerConnector: "));
}

} // namespace
