#include "framework/devud/BusLogger.h"

#include "framework/devud/BusSlave.h"
#include "framework/devud/tests/EventRows.h"
#include "framework/devud/tests/TestMaster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using pv::Tx_Result;
using pv::testing::TestMaster;
constexpr uint64_t kTop = ~uint64_t(0);

using Listener = pv::testing::EventRows;

// master -> logger -> memory
struct LoggerFixture : ::testing::Test {
    zt::Params params;
    std::unique_ptr<pv::DEVudLogger> logger;
    std::unique_ptr<pv::BusSlave> memory{pv::createBusSlave("mem", nullptr, 0, 3)};
    TestMaster master;
    pv::testing::MapChangeRecorder upstream;
    Listener start, done;

    void build(bool viaRecorder = false) {
        logger = std::make_unique<pv::DEVudLogger>("logger", nullptr, params);
        ASSERT_TRUE((viaRecorder ? static_cast<pv::Bus&>(upstream) : master.port).connect(logger->devud_s));
        ASSERT_TRUE(logger->devud_m.connect(memory->devud_s));
        memory->control.setAccess(0, kTop, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    }
    void listen(zt::EventSourceBase& startSource, zt::EventSourceBase& doneSource) {
        startSource.addConsumer(&start);
        doneSource.addConsumer(&done);
    }
};

TEST_F(LoggerFixture, ActivityChangesRevokeRoutingOnlyWhenTracingFlips) {
    build(true);
    Listener a, b;
    EXPECT_FALSE(logger->tracing());
    logger->read_access.addConsumer(&a);
    EXPECT_TRUE(logger->tracing());
    EXPECT_EQ(1u, upstream.seen.size());
    logger->write_access_start.addConsumer(&b);
    EXPECT_EQ(1u, upstream.seen.size());
    logger->read_access.removeConsumer(&a);
    EXPECT_EQ(1u, upstream.seen.size());
    logger->write_access_start.removeConsumer(&b);
    EXPECT_FALSE(logger->tracing());
    EXPECT_EQ(2u, upstream.seen.size());
}

TEST_F(LoggerFixture, ReadsReportDataOnlyAfterTheAccess) {
    build();
    ASSERT_EQ(Tx_Result::OK, master.write<uint32_t>(0x100, 0x44332211));
    listen(logger->read_access_start, logger->read_access);
    TestMaster::Access a;
    a.attributes.master_id = 7;
    a.attributes.extended_id = 0x99;
    a.attributes.user = 0x1234;
    Tx_Result result;
    EXPECT_EQ(0x44332211u, master.read<uint32_t>(0x100, &result, a));
    EXPECT_EQ(Tx_Result::OK, result);
    ASSERT_EQ(1u, start.rows.size());
    ASSERT_EQ(1u, done.rows.size());
    EXPECT_EQ("00", start.field(0, "DATA"));
    EXPECT_EQ("11223344", done.field(0, "DATA"));
    for (const Listener* l : {&start, &done}) {
        EXPECT_EQ("256", l->field(0, "PADDR"));
        EXPECT_EQ("2", l->field(0, "ACCESS_SIZE"));
        EXPECT_EQ("1", l->field(0, "NUMBER_OF_BEATS"));
        EXPECT_EQ("7", l->field(0, "MASTER_ID"));
        EXPECT_EQ("4660", l->field(0, "USER_FLAGS"));
        EXPECT_EQ("153", l->field(0, "EXTENDED_ID"));
    }
    EXPECT_EQ("?", start.field(0, "RESPONSE"));
    EXPECT_NE("?", done.field(0, "RESPONSE"));
}

TEST_F(LoggerFixture, BurstWritesReportEveryBeatInBothEvents) {
    build();
    listen(logger->write_access_start, logger->write_access);
    uint8_t data[64];
    for (int i = 0; i < 64; ++i)
        data[i] = static_cast<uint8_t>(i);
    TestMaster::Access a;
    a.width = 8;
    a.beats = 8;
    EXPECT_EQ(Tx_Result::OK, master.writeRaw(0x200, data, a));
    ASSERT_EQ(1u, start.rows.size());
    ASSERT_EQ(1u, done.rows.size());
    EXPECT_EQ(128u, start.field(0, "DATA").size());
    EXPECT_EQ(start.field(0, "DATA"), done.field(0, "DATA"));
    EXPECT_EQ("8", done.field(0, "NUMBER_OF_BEATS"));
}

TEST_F(LoggerFixture, DebugAccessesBypassTheLoggerUnlessAsked) {
    struct Case {
        const char* traceDebug;
        size_t events;
    } cases[] = {{"false", 0}, {"1", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.traceDebug);
        params["trace_debug"] = c.traceDebug;
        memory.reset(pv::createBusSlave("mem", nullptr, 0, 3));
        master.reads.drop();
        master.writes.drop();
        done.rows.clear();
        build();
        logger->read_access.addConsumer(&done);
        TestMaster::Access a;
        a.attributes.attributes = pv::TransactionAttributes::kDebug;
        Tx_Result result;
        master.read<uint32_t>(0x100, &result, a);
        EXPECT_EQ(Tx_Result::OK, result);
        EXPECT_EQ(c.events, done.rows.size());
        logger->read_access.removeConsumer(&done);
    }
}

TEST_F(LoggerFixture, TracedTrafficReachesMemoryAtItsOwnAddresses) {
    build();
    listen(logger->write_access_start, logger->write_access);
    const struct {
        uint64_t address;
        uint32_t value;
    } writes[] = {{0x1000, 0x11111111}, {0x1FFC, 0x22222222}, {0x5008, 0x33333333}, {0x123450, 0x44444444}};
    for (const auto& w : writes)
        ASSERT_EQ(Tx_Result::OK, master.write<uint32_t>(w.address, w.value));
    ASSERT_EQ(4u, done.rows.size());
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(std::to_string(writes[i].address), done.field(i, "PADDR"));
        uint64_t limit = 0;
        const uint8_t* stored = memory->control.getReadStorage(writes[i].address, &limit);
        ASSERT_NE(nullptr, stored);
        uint32_t value = 0;
        std::memcpy(&value, stored, sizeof(value));
        EXPECT_EQ(writes[i].value, value) << std::hex << writes[i].address;
        EXPECT_EQ(writes[i].value, master.read<uint32_t>(writes[i].address));
    }
}

TEST(BusLogger, FactoryPublishesTheTargetAndItsTwoParameters) {
    std::unique_ptr<pv::DEVudLoggerFactory> factory(new pv::DEVudLoggerFactory());
    ASSERT_EQ(1u, factory->getNumberOfTargetInfos());
    const zt::ComponentFactory::TargetEntry* entry = factory->getTargetInfo(0);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ("", entry->instancePath);
    const vuruvi::DoviTargetInfo_t& target = *entry->targetInfo;
    EXPECT_STREQ("DEVudLogger", target.targetName);
    EXPECT_STREQ("", target.instanceName);
    EXPECT_STREQ("unreleased", target.version);
    EXPECT_STREQ("Bus Logger", target.description);
    EXPECT_STREQ("Bus", target.componentType);
    EXPECT_EQ(2u, target.numberOfParameters);
    EXPECT_FALSE(target.executesSoftware);
    const struct {
        const char* name;
        const char* description;
    } parameters[] = {{"trace_snoops", "Enable tracing of ACE snoop requests"},
                      {"trace_debug", "Enable tracing of debug transactions"}};
    ASSERT_EQ(2u, entry->parameterCount);
    for (uint32_t i = 0; i < 2; ++i) {
        const vuruvi::DoviParameterInfo_t& p = entry->parameterInfos[i];
        EXPECT_EQ(i, p.id);
        EXPECT_STREQ(parameters[i].name, p.name);
        EXPECT_STREQ(parameters[i].description, p.description);
        EXPECT_EQ(uint32_t(vuruvi::DOVI_PARAM_BOOL), uint32_t(p.dataType));
        EXPECT_EQ(0, p.minValue);
        EXPECT_EQ(0, p.maxValue);
        EXPECT_EQ(0, p.defaultValue);
        EXPECT_STREQ("", p.defaultString);
    }
    zt::Params params;
    params["trace_snoops"] = "1";
    std::unique_ptr<zt::ComponentBase> component(factory->instantiate("logger", nullptr, params));
    auto* logger = dynamic_cast<pv::DEVudLogger*>(component.get());
    ASSERT_NE(nullptr, logger);
    // The debug target reports the values the instance was made with.
    vuruvi::DoviParameterValue_t values[] = {{0, vuruvi::DOVI_PARAM_BOOL, 0, nullptr},
                                             {1, vuruvi::DOVI_PARAM_BOOL, 0, nullptr}};
    uint32_t read = 0;
    ASSERT_EQ(vuruvi::DOVI_STATUS_OK, logger->dovi().DoviGetParameterValues(2, &read, values));
    EXPECT_EQ(1, values[0].intValue);
    EXPECT_EQ(0, values[1].intValue);
}

TEST(BusLogger, ResponsesFromAccessResults) {
    constexpr uint32_t kExclusive = pv::TransactionAttributes::kExclusive;
    struct Case {
        Tx_Result result;
        uint32_t attributes;
        uint8_t response;
    } cases[] = {
        {Tx_Result::OK, kExclusive, 1},        {Tx_Result::OK, 0, 0},
        {Tx_Result::EXABORT, kExclusive, 0},   {Tx_Result::SLVERR, 0, 2},
        {Tx_Result::DECERR, 0, 3},             {Tx_Result::WONT_PREFETCH, 0, 3},
        {Tx_Result::RESET_OCCURRED, 0, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.response, pv::DEVudLogger::responseOf(c.result, c.attributes)) << int(c.result);
}

TEST(BusLogger, StartEventsLeaveTwoOperationsUnnamed) {
    pv::DEVudLogger logger("logger", nullptr, zt::Params());
    struct Case {
        const zt::EventSourceBase* source;
        uint32_t operation;
        const char* name; // null: printed as a number
    } cases[] = {
        {&logger.read_access, 12, "PseudoWriteOnce"}, {&logger.read_access, 21, "NoOperation"},
        {&logger.read_access_start, 12, nullptr},    {&logger.write_access_start, 21, nullptr},
        {&logger.write_access_start, 23, "DebugWrite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source->getName()) + " " + std::to_string(c.operation));
        const char* name = c.source->findField("ACE")->lookupEnum(c.operation);
        if (c.name)
            EXPECT_STREQ(c.name, name);
        else
            EXPECT_EQ(nullptr, name);
    }
}

TEST(BusLogger, ParametersAndSnoopSources) {
    struct Case {
        const char* traceSnoops;
        bool visible;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"FALSE", false}, {"true", true}, {"yes", true}};
    for (const Case& c : cases) {
        zt::Params params;
        if (c.traceSnoops)
            params["trace_snoops"] = c.traceSnoops;
        pv::DEVudLogger logger("logger", nullptr, params);
        auto* trace = &logger.dovi().componentTrace();
        EXPECT_EQ(c.visible ? 6u : 4u, trace->getNumberOfTraceSources()) << (c.traceSnoops ? c.traceSnoops : "absent");
        EXPECT_NE(nullptr, trace->findTraceSource("READ_ACCESS_START"));
        EXPECT_EQ(c.visible, trace->findTraceSource("SNOOP_RESPONSE") != nullptr);
    }
}

} // namespace

namespace {

// An upstream master that answers snoops with a fixed response and line.
struct SnoopedMaster : pv::Bus {
    uint8_t response = 0;
    uint8_t line[64] = {};
    int snoops = 0;
    SnoopedMaster() {
        for (int i = 0; i < 64; ++i)
            line[i] = static_cast<uint8_t>(0x40 + i);
        aceSnoopRequest.bind(this, [](void* self, ACE::SnoopRequest* s) {
            auto* m = static_cast<SnoopedMaster*>(self);
            ++m->snoops;
            s->response = m->response;
            s->data = m->line;
        });
        debugACESnoopRequest.bind(this,
                                  [](void* self, ACE::SnoopRequest*) { ++static_cast<SnoopedMaster*>(self)->snoops; });
    }
};

TEST(BusLogger, SnoopsAreReportedAroundTheUpstreamAnswer) {
    struct Case {
        const char* name;
        uint64_t first, last;
        uint8_t response;
        bool debug;
        const char* size;
        bool traced;
        size_t dataHexDigits;
        const char* ns;
    } cases[] = {
        {"line with data", (uint64_t(1) << 63) | 0x1000, (uint64_t(1) << 63) | 0x103F, 0x09, false, "64", true, 128, "1"},
        {"no data transfer", 0x2000, 0x203F, 0x08, false, "64", true, 2, "0"},
        {"inverted range", 0x3040, 0x3000, 0x01, false, "0", true, 0, "0"},
        {"debug snoop", 0x4000, 0x403F, 0x01, true, "", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zt::Params params;
        params["trace_snoops"] = "1";
        pv::DEVudLogger logger("logger", nullptr, params);
        SnoopedMaster up;
        pv::Bus down;
        ASSERT_TRUE(up.connect(logger.devud_s));
        ASSERT_TRUE(logger.devud_m.connect(down));
        Listener request, response;
        logger.snoop_request.addConsumer(&request);
        logger.snoop_response.addConsumer(&response);
        up.response = c.response;
        ACE::SnoopRequest snoop;
        snoop.first = c.first;
        snoop.last = c.last;
        snoop.operation = ACE::CleanInvalid;
        c.debug ? down.debugACESnoopRequest(&snoop) : down.aceSnoopRequest(&snoop);
        EXPECT_EQ(1, up.snoops);
        if (!c.traced) {
            EXPECT_TRUE(request.rows.empty());
            EXPECT_TRUE(response.rows.empty());
            continue;
        }
        ASSERT_EQ(1u, request.rows.size());
        ASSERT_EQ(1u, response.rows.size());
        EXPECT_EQ(std::to_string(c.first & ~(uint64_t(3) << 62)), request.field(0, "PADDR"));
        EXPECT_EQ(c.size, request.field(0, "SIZE"));
        EXPECT_EQ(c.ns, request.field(0, "NS"));
        EXPECT_EQ(c.dataHexDigits, response.field(0, "DATA").size());
        EXPECT_EQ(c.response & 1 ? "1" : "0", response.field(0, "CRRESP_DATA_TRANSFER"));
        EXPECT_EQ(c.response & 8 ? "1" : "0", response.field(0, "CRRESP_SHARED"));
    }
}

} // namespace
