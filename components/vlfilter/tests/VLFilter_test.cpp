#include "components/vlfilter/VLFilter.h"
#include "components/vlfilter/VLFilterUnit.h"

#include "framework/devud/BusSlave.h"
#include "framework/devud/tests/TestMaster.h"
#include "platform/glue/ProtocolCatalogue.h"

#include <gtest/gtest.h>
#include <systemc>

#include <functional>
#include <memory>

int sc_main(int, char**) { return 0; }

namespace {

using pv::Tx_Result;
using Tovo4_RD_Halvard_NMS::VLFilterControl_93;
namespace proto = glue::proto;

constexpr uint32_t kFailed = 0xDEAD;

// The peer a memory controller would be: answers scripted per call, every check recorded.
struct Peer {
    VLFilterControl_93 port;
    bool enabled = true;
    bool secureSlave = false;
    bool bindCheck = true;
    bool abortFlag = false;
    std::function<bool(const pv::TransactionAttributes&, uint64_t)> permit = [](const pv::TransactionAttributes&,
                                                                                  uint64_t) { return true; };
    int checks = 0;

    void bind(bool withEnabled = true) {
        if (withEnabled)
            port[proto::VLFilterControl::isEnabled].bind(this, [](void* p) { return static_cast<Peer*>(p)->enabled; });
        port[proto::VLFilterControl::isSecureSlave].bind(this,
                                                         [](void* p) { return static_cast<Peer*>(p)->secureSlave; });
        if (bindCheck)
            port[proto::VLFilterControl::checkPermission].bind(
                this, [](void* p, const pv::TransactionAttributes* a, uint64_t page, bool, pv::RemapRequest&,
                         bool& abort) {
                    Peer& peer = *static_cast<Peer*>(p);
                    ++peer.checks;
                    abort = peer.abortFlag;
                    return peer.permit(*a, page);
                });
    }
    void setConfig(uint32_t action) { port[proto::VLFilterControl::setConfig](false, false, action); }
};

// Records the attributes of every access that leaves the filter; reads give 0x5A5A5A5A.
struct Downstream {
    std::unique_ptr<pv::BusSlave> slave{pv::createBusSlave("down", nullptr, 0, 3)};
    pv::Device device;
    std::vector<pv::TransactionAttributes> seen;
    Downstream() {
        slave->setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
        device.read.bind(this, [](void* self, pv::ReadTransaction tx) {
            static_cast<Downstream*>(self)->seen.push_back(*tx.attributes);
            std::memset(tx.payload->data, 0x5A, tx.payload->beatSize());
            return Tx_Result::OK;
        });
        device.write.bind(this, [](void* self, pv::WriteTransaction tx) {
            static_cast<Downstream*>(self)->seen.push_back(*tx.attributes);
            return Tx_Result::OK;
        });
        slave->device.connect(device);
    }
};

// A filter of either kind between two masters and the downstream device.
struct Fixture {
    Fixture(bool unit, bool bindEnabled = true, bool bindCheck = true) {
        peer.bindCheck = bindCheck;
        component.reset(unit ? static_cast<zt::ComponentBase*>(new VLFilterUnit("top:filter", nullptr, {}))
                             : new VLFilter::VLFilter("top:filter", nullptr, {}));
        peer.bind(bindEnabled);
        component->findPort("control").connect(peer.port);
        first.port.connect(component->findPort("devud_s"));
        second.port.connect(component->findPort("devud_s"));
        component->findPort("devud_m").connect(down.slave->devud_s);
    }
    uint32_t read(pv::testing::TestMaster& m, uint64_t address, bool nonSecure, uint32_t masterId = 0) {
        pv::testing::TestMaster::Access a;
        a.attributes.master_id = masterId;
        if (nonSecure)
            a.attributes.attributes |= pv::TransactionAttributes::kNonSecure;
        uint32_t value = 0;
        return m.readRaw(address, &value, a) == Tx_Result::OK ? value : kFailed;
    }
    Peer peer;
    Downstream down;
    std::unique_ptr<zt::ComponentBase> component;
    pv::testing::TestMaster first, second;
};

TEST(VLFilters, TheCheckAnswersAsThePeerAndTheRefusalActionSay) {
    struct Case {
        const char* name;
        bool enabled;
        bool secureSlave;
        bool bindCheck;
        bool permitted;
        bool abortFlag;
        uint32_t action;
        uint32_t expected;
        int checks;
    } cases[] = {
        {"disabled", false, false, true, true, false, 0xFFFFFFFF, 0, 0},
        {"secure-only slave", true, true, true, false, true, 3, 0x5A5A5A5A, 0},
        {"permitted", true, false, true, true, false, 3, 0x5A5A5A5A, 1},
        {"refused, action 0", true, false, true, false, true, 0, 0, 1},
        {"refused, action 2", true, false, true, false, true, 2, 0, 1},
        {"refused, action 1", true, false, true, false, false, 1, kFailed, 1},
        {"refused, action 3", true, false, true, false, false, 3, kFailed, 1},
        {"refused, no action, abort flag", true, false, true, false, true, 0xFFFFFFFF, kFailed, 1},
        {"refused, no action", true, false, true, false, false, 0xFFFFFFFF, 0, 1},
        {"no check bound", true, false, false, true, false, 1, 0, 0},
    };
    for (bool unit : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(unit ? "unit: " : "filter: ") + c.name);
            Fixture f(unit, true, c.bindCheck);
            f.peer.enabled = c.enabled;
            f.peer.secureSlave = c.secureSlave;
            f.peer.abortFlag = c.abortFlag;
            f.peer.permit = [&](const pv::TransactionAttributes&, uint64_t) { return c.permitted; };
            f.peer.setConfig(c.action);
            EXPECT_EQ(f.read(f.first, 0x3004, true), c.expected);
            EXPECT_EQ(f.peer.checks, c.checks);
            if (c.expected == 0x5A5A5A5A) {
                ASSERT_EQ(f.down.seen.size(), 1u);
                EXPECT_EQ(f.down.seen[0].has(pv::TransactionAttributes::kNonSecure), !c.secureSlave)
                    << "a secure-only slave sees the access as secure";
            } else {
                EXPECT_TRUE(f.down.seen.empty());
            }
        }
}

TEST(VLFilters, AnUnboundPeerLeavesTheFilterDisabled) {
    for (bool unit : {true, false}) {
        Fixture f(unit, false);
        EXPECT_EQ(f.read(f.first, 0x1000, false), 0u);
        EXPECT_TRUE(f.down.seen.empty());
    }
}

// Two masters on one page, one secure with master id 7, one not with id 9; the peer lets only
// the secure one through. Then a new refusal action reaches the page already decided.
TEST(VLFilters, MastersInterleavedOnOnePageAndAChangedActionOnAPageAlreadyUsed) {
    for (bool unit : {true, false}) {
        SCOPED_TRACE(unit ? "unit" : "filter");
        Fixture f(unit);
        std::vector<std::pair<uint32_t, uint64_t>> asked;
        f.peer.permit = [&](const pv::TransactionAttributes& a, uint64_t page) {
            asked.push_back({a.master_id, page});
            return !a.has(pv::TransactionAttributes::kNonSecure);
        };
        f.peer.setConfig(1); // refusals abort
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(f.read(f.first, 0x7000 + 8 * i, false, 7), 0x5A5A5A5Au);
            EXPECT_EQ(f.read(f.second, 0x7004 + 8 * i, true, 9), kFailed);
        }
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked[0], (std::pair<uint32_t, uint64_t>{7, 0x7000}));
        EXPECT_EQ(asked[1], (std::pair<uint32_t, uint64_t>{9, 0x7000}));
        f.peer.setConfig(0); // refusals now read as zero
        EXPECT_EQ(f.read(f.second, 0x7010, true, 9), 0u);
        EXPECT_EQ(f.read(f.first, 0x7010, false, 7), 0x5A5A5A5Au);
        f.peer.setConfig(0xFFFFFFFF);
        f.peer.abortFlag = true;
        EXPECT_EQ(f.read(f.second, 0x7014, true, 9), kFailed);
    }
}

TEST(VLFilters, TheUnitsInitForgetsTheActionAndItsFactoryDescribesIt) {
    Fixture f(true);
    f.peer.permit = [](const pv::TransactionAttributes&, uint64_t) { return false; };
    f.peer.setConfig(0);
    EXPECT_EQ(f.read(f.first, 0x1000, false), 0u);
    zt::ZTControlProtocol control;
    control.connect(f.component->findPort("$control"));
    control.init();
    f.peer.abortFlag = true;
    EXPECT_EQ(f.read(f.first, 0x1000, false), kFailed) << "no action after init: the abort flag decides";
    zt::ComponentFactory* factory = createVLFilterUnitComponentFactory();
    ASSERT_EQ(factory->getNumberOfTargetInfos(), 1u);
    EXPECT_STREQ(factory->getTargetInfo(0)->targetInfo->targetName, "VLFilterUnit");
    factory->release();
}

} // namespace
