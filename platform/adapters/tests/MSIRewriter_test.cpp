#include "AdapterTestSupport.h"

#include "platform/adapters/MSIRewriter.h"
#include "framework/component/EventSource.h"
#include "framework/trace/ComponentTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace adapter_test;
using namespace Tovo4_RD_Halvard_NMS;
using pv::TransactionAttributes;

constexpr uint64_t kTranslater = 0x30050040;
constexpr uint32_t kNS = TransactionAttributes::kNonSecure;
constexpr uint32_t kPriv = TransactionAttributes::kPrivileged;
constexpr uint32_t kOuterShareable = 2u << TransactionAttributes::kDomainShift;

const zt::Params kChip0{{"ITS0-base", "0x30040000"}, {"GITS_TRANSLATE64R_OFFSET", "0x10040"}, {"label", "1"}};

struct Access {
    bool write;
    uint64_t address;
    uint32_t width;
    uint32_t beats;
    uint64_t value;
    uint32_t attributes;
};

pv::Tx_Result perform(Path& p, const Access& a, uint64_t extendedId = 0x12, uint32_t masterId = 0x2345) {
    pv::testing::TestMaster::Access access;
    access.width = a.width;
    access.beats = a.beats;
    access.attributes.attributes = a.attributes;
    access.attributes.extended_id = extendedId;
    access.attributes.master_id = masterId;
    uint64_t data[2] = {a.value, a.value};
    return a.write ? p.master.writeRaw(a.address, data, access) : p.master.readRaw(a.address, data, access);
}

TEST(MSIRewriter, TranslaterWritesBecomeOneWideWriteAndOthersPassLabelled) {
    struct Case {
        const char* name;
        Access access;
        bool ok;
        bool reaches;
        uint32_t width;  // as it arrives
        uint64_t data;
        uint32_t attributes;
    } cases[] = {
        {"32-bit MSI", {true, kTranslater, 4, 1, 5, kNS}, true, true, 8, 0x1200000005ull,
         kNS | kPriv | kOuterShareable},
        {"16-bit MSI, secure writer", {true, kTranslater, 2, 1, 0xBEEF, 0}, true, true, 8, 0x120000BEEFull,
         kPriv | kOuterShareable},
        {"another offset of the page", {true, kTranslater + 4, 4, 1, 5, kNS}, false, false, 0, 0, 0},
        {"64-bit write", {true, kTranslater, 8, 1, 5, kNS}, false, false, 0, 0, 0},
        {"two beats", {true, kTranslater, 4, 2, 5, kNS}, false, false, 0, 0, 0},
        {"a read passes", {false, kTranslater, 4, 1, 0, kNS}, true, true, 4, 0, kNS},
        {"a debug write passes", {true, kTranslater, 4, 1, 7, kNS | TransactionAttributes::kDebug}, true, true, 4,
         7, kNS | TransactionAttributes::kDebug},
        {"another page passes", {true, 0x30060040, 4, 1, 9, kNS}, true, true, 4, 9, kNS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Path p(&MSIRewriter_ComponentFactoryClass_new, kChip0);
        p.start();
        EXPECT_EQ(perform(p, c.access) == pv::Tx_Result::OK, c.ok);
        ASSERT_EQ(p.out.seen.size(), c.reaches ? 1u : 0u);
        if (!c.reaches)
            continue;
        const Probe::Seen& seen = p.out.last();
        EXPECT_EQ(seen.address, c.access.address);
        EXPECT_EQ(seen.width, c.width);
        EXPECT_EQ(seen.attributes, c.attributes);
        EXPECT_EQ(seen.masterId, 0x00012345u) << "labelled in the top 16 bits";
        if (!seen.read) {
            EXPECT_EQ(seen.data, c.data);
        }
    }
}

TEST(MSIRewriter, DisabledRewritingAndLabelBounds) {
    struct Case {
        zt::Params params;
        uint32_t masterId;
        uint32_t width;
    } cases[] = {
        {{{"ITS0-base", "0x30040000"}, {"enable_rewriting", "false"}, {"label", "0xFFFF"}}, 0xFFFF2345, 4},
        {{{"ITS0-base", "0x30040000"}, {"label", "0x10000"}, {"GITS_TRANSLATE64R_OFFSET", "0x10040"}}, 0x2345, 8},
        {{{"ITS0-base", "0x30040000"}, {"GITS_TRANSLATE64R_OFFSET", "0x10040"}}, 0x2345, 8},
    };
    for (const Case& c : cases) {
        Path p(&MSIRewriter_ComponentFactoryClass_new, c.params);
        p.start();
        EXPECT_EQ(perform(p, {true, kTranslater, 4, 1, 5, kNS}), pv::Tx_Result::OK);
        ASSERT_EQ(p.out.seen.size(), 1u);
        EXPECT_EQ(p.out.last().masterId, c.masterId);
        EXPECT_EQ(p.out.last().width, c.width);
    }
}

TEST(MSIRewriter, ADownstreamAbortReachesTheWriter) {
    Path p(&MSIRewriter_ComponentFactoryClass_new, kChip0);
    p.start();
    p.out.writeResult = pv::Tx_Result::SLVERR;
    EXPECT_NE(perform(p, {true, kTranslater, 4, 1, 5, kNS}), pv::Tx_Result::OK);
    EXPECT_EQ(p.out.seen.size(), 1u);
}

} // namespace

namespace {

// Every record of the sources it is attached to, as their field texts.
struct Records : zt::EventSourceBase::Consumer {
    std::vector<std::vector<std::string>> events;
    void onEvent(const zt::EventSourceBase&, const std::vector<std::string>& values) override {
        events.push_back(values);
    }
};

zt::EventSourceBase& source(Device& d, const char* name) {
    Zub::v1::TraceSource* found = d.adaptor().componentTrace().findTraceSource(name);
    EXPECT_NE(found, nullptr) << name;
    return *dynamic_cast<zt::EventSourceBase*>(found);
}

TEST(MSIRewriter, EveryAttemptIsTracedAndADownstreamAbortOnce) {
    Path p(&MSIRewriter_ComponentFactoryClass_new, kChip0);
    p.start();
    Records rewritten, aborted;
    source(p, "rewritten").addConsumer(&rewritten);
    source(p, "ArchMsg.Warning.msi_abort").addConsumer(&aborted);
    EXPECT_EQ(perform(p, {true, kTranslater + 4, 4, 1, 5, kNS}), pv::Tx_Result::SLVERR);
    p.out.writeResult = pv::Tx_Result::SLVERR;
    EXPECT_NE(perform(p, {true, kTranslater, 4, 1, 5, kNS}), pv::Tx_Result::OK);
    ASSERT_EQ(rewritten.events.size(), 2u);
    ASSERT_EQ(aborted.events.size(), 1u);
    const std::string msi("\x05\0\0\0", 4);
    const std::string translater = std::to_string(kTranslater), rewrittenData = std::to_string(0x1200000005ull);
    using Fields = std::vector<std::string>;
    EXPECT_EQ(rewritten.events[0],
              (Fields{std::to_string(kTranslater + 4), translater, "18", "1", "1", rewrittenData, msi}));
    EXPECT_EQ(rewritten.events[1], (Fields{translater, translater, "18", "1", "0", rewrittenData, msi}));
    EXPECT_EQ(aborted.events[0], (Fields{translater, translater, "18", "1", rewrittenData, msi}));
}

} // namespace
