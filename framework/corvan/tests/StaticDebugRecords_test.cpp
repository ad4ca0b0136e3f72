#include "framework/corvan/StaticDebugRecords.h"
#include "framework/debug/ProductVersion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<uint32_t> idsOf(const vuruvi::DoviParameterInfo_t* records, uint32_t count) {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < count; ++i)
        ids.push_back(records[i].id);
    return ids;
}

std::vector<uint32_t> range(uint32_t first, uint32_t count) {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < count; ++i)
        ids.push_back(first + i);
    return ids;
}

TEST(StaticDebugRecords, EveryComponentHasItsTargetAndNumberedParameters) {
    const std::string P = zt::kProductVersion;
    struct Case {
        const char* name;
        const char* type;
        std::string version;
        uint32_t count;
        uint32_t firstId;
    };
    const std::vector<Case> cases = {
        {"MessageHandlingUnitV2", "Peripheral", "unreleased", 3, 0},
        {"FlashLoader", "Other", "unreleased", 2, 0},
        {"HostBridge", "Peripheral", "unreleased", 5, 0},
        {"SMSC_91C111", "Target", "1.00", 5, 0},
        {"TelnetTerminal", "Target", P, 5, 0},
        {"VirtioBlockDevice", "Target", "unreleased", 5, 0},
        {"Lattix", "Bus", P, 18, 1},
        {"VLFilterUnit", "Component", "unreleased", 0, 0},
        {"Memvar", "Peripheral", "unreleased", 2, 0},
        {"MemoryMappedCounterModule", "Peripheral", "unreleased", 13, 0},
        {"PPUMultiThreadModeSwitch", "Peripheral", "unreleased", 1, 0},
        {"PPUMTWakerequest", "Peripheral", "unreleased", 3, 0},
        {"PPUv1", "Peripheral", "unreleased", 23, 0},
        {"PPUv1_Cluster_Wakerequest_Logic", "Peripheral", "unreleased", 3, 0},
        {"PChannelListener", "Peripheral", "unreleased", 1, 0},
        {"GUIPoll", "Target", P, 1, 1},
        {"AHCI_SATA", "Peripheral", "unreleased", 3, 0},
        {"DEVudLogger", "Bus", "unreleased", 2, 0},
        {"DEVudExclusiveMonitor", "Bus", "unreleased", 11, 0},
        {"LattixCache", "Bus", P, 0, 0},
    };
    ASSERT_EQ(zt::staticComponentRows().size(), cases.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zt::ComponentFactory::TargetEntry* entry = zt::staticTargetEntry(c.name);
        ASSERT_NE(entry, nullptr);
        const vuruvi::DoviTargetInfo_t& target = *entry->targetInfo;
        EXPECT_STREQ(target.targetName, c.name);
        EXPECT_STREQ(target.instanceName, "");
        EXPECT_EQ(target.version, c.version);
        EXPECT_STREQ(target.componentType, c.type);
        EXPECT_EQ(target.numberOfParameters, c.count);
        EXPECT_EQ(entry->parameterCount, c.count);
        EXPECT_EQ(entry->instancePath, "");
        EXPECT_FALSE(target.executesSoftware);
        EXPECT_EQ(entry->parameterInfos == nullptr, c.count == 0);
        // Ids in table order; the terminal and the Ethernet controller no longer share ids.
        EXPECT_EQ(idsOf(entry->parameterInfos, c.count), range(c.firstId, c.count));
        std::set<std::string> names;
        for (uint32_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(entry->parameterInfos[i].isRunTime, 0u);
            EXPECT_TRUE(names.insert(entry->parameterInfos[i].name).second) << entry->parameterInfos[i].name;
        }
    }
    EXPECT_EQ(zt::staticTargetEntry("NoSuchComponent"), nullptr);
}

TEST(StaticDebugRecords, RecordsKeepTheirTypesRangesDefaultsAndTexts) {
    struct Case {
        const char* component;
        const char* parameter;
        uint32_t type;
        int64_t minimum, maximum, defaultValue;
        const char* defaultText;
        const char* description;
    };
    const Case cases[] = {
        {"DEVudLogger", "trace_snoops", vuruvi::DOVI_PARAM_BOOL, 0, 0, 0, "", "Enable tracing of ACE snoop requests"},
        {"TelnetTerminal", "quiet", vuruvi::DOVI_PARAM_BOOL, 0, 0xFFFFFFFF, 0, "", "Avoid output on stdout/stderr"},
        {"TelnetTerminal", "mode", vuruvi::DOVI_PARAM_STRING, 0, 0, 0, "telnet", "Terminal initiarumation mode"},
        {"SMSC_91C111", "cache_size", vuruvi::DOVI_PARAM_INT, 8192, 131072, 65536, "",
         "Size of cache memory in SMSC MMU"},
        {"SMSC_91C111", "promiscuous", vuruvi::DOVI_PARAM_BOOL, 0, 1, 1, "", "Put host into promiscuous mode"},
        {"Lattix", "periphbase", vuruvi::DOVI_PARAM_INT, 0, -1, 0x20000000, "",
         "Value for PERIPHBASE. Bits [25:0] are treated 0"},
        {"VirtioBlockDevice", "transaction_attributes", vuruvi::DOVI_PARAM_INT, 0, 2, 0, "",
         "Transaction attributes used by device.\n\t0x0 - inner-shared real access.\n\t0x1 - outer-shared real "
         "access.\n\t0x2 - outer-shared debug access."},
        {"PPUv1", "mem_ret_emu", vuruvi::DOVI_PARAM_INT, 0, 2, 0, "",
         "Emulated Memory Retention (0: not supported, 1: static mode only, 2: both dynamic & static mode)"},
        {"GUIPoll", "delay_ms", vuruvi::DOVI_PARAM_INT, 0, 0xFFFFFFFF, 50, "", "GUI update period in ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.component) + "." + c.parameter);
        const vuruvi::DoviParameterInfo_t* record = zt::staticParameterRecord(c.component, c.parameter);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->dataType, c.type);
        EXPECT_EQ(record->minValue, c.minimum);
        EXPECT_EQ(record->maxValue, c.maximum);
        EXPECT_EQ(record->defaultValue, c.defaultValue);
        EXPECT_STREQ(record->defaultString, c.defaultText);
        EXPECT_STREQ(record->description, c.description);
    }
    const zt::ComponentFactory::TargetEntry* ppu = zt::staticTargetEntry("PPUMultiThreadModeSwitch");
    EXPECT_STREQ(ppu->targetInfo->description,
                 "PPU mode switch between single-thread mode and multi-thread mode. Support up to  8C x 2T");
}

// A factory rewrites the MAC default in place; the entry it copies sees the new text.
TEST(StaticDebugRecords, RecordsAreWritableInPlace) {
    vuruvi::DoviParameterInfo_t* mac = zt::staticParameterRecord("SMSC_91C111", "mac_address");
    ASSERT_NE(mac, nullptr);
    EXPECT_STREQ(mac->defaultString, "00:02:f7:ef:00:02");
    vuruvi::setDoviText(mac->defaultString, "02:11:22:33:44:55");
    const zt::ComponentFactory::TargetEntry* entry = zt::staticTargetEntry("SMSC_91C111");
    EXPECT_STREQ(entry->parameterInfos[1].defaultString, "02:11:22:33:44:55");
}

TEST(StaticDebugRecords, FactoryTablesKeepTheirOwnNumbering) {
    for (const vuruvi::DoviParameterInfo_t* table : {zt::virtioNetParameters(), zt::entropyDeviceParameters()})
        EXPECT_EQ(idsOf(table, zt::kVirtioClassParameterCount), std::vector<uint32_t>(3, 0));
    EXPECT_STREQ(zt::virtioNetParameters()[2].defaultString, "gso, gro");

    const auto& remote = zt::remoteConnectionParameters();
    ASSERT_EQ(remote.size(), 4u);
    EXPECT_EQ(idsOf(remote.data(), 4), range(0, 4));
    EXPECT_STREQ(remote[2].name, "port");
    EXPECT_EQ(remote[2].minValue, 1);
    EXPECT_EQ(remote[2].maxValue, 65535);
    EXPECT_EQ(remote[2].defaultValue, 31627);
    EXPECT_EQ(remote[3].maxValue, 100);
    EXPECT_STREQ(remote[1].defaultString, "127.0.0.1");

    const auto& trace = zt::archMsgTraceParameters();
    ASSERT_EQ(trace.size(), 6u);
    EXPECT_EQ(idsOf(trace.data(), 6), (std::vector<uint32_t>{0, 1, 2, 3, 5, 4}));
    EXPECT_STREQ(trace[4].name, "filter_tags");
    EXPECT_STREQ(trace[3].defaultString, "Why");
    const std::string tags = trace[4].description;
    EXPECT_EQ(tags.substr(tags.find("\nAvailable")),
              "\nAvailable tags:\n    - ALL\n    - UNPREDICTABLE\n    - IMP_DEF");

    EXPECT_STREQ(zt::cpiPerClassParameters().at(0).name, "cpi_file");
    EXPECT_EQ(zt::unpredArchMsgParameters().at(0).maxValue, 1);
}

TEST(StaticDebugRecords, CacheVerbosityAcceptsDecimalHexAndOctal) {
    struct Case {
        const char* text;
        int32_t value;
    };
    for (const Case& c : {Case{"0x10", 16}, Case{"12", 12}, Case{"010", 8}, Case{"verbose", 0}, Case{"3x", 0},
                          Case{"", 0}, Case{nullptr, 0}})
        EXPECT_EQ(zt::parseCacheVerbosity(c.text), c.value) << (c.text ? c.text : "(unset)");
    EXPECT_EQ(zt::pvCacheVerbosity(), zt::parseCacheVerbosity(std::getenv("ZARARAD_PVCACHE_VERBOSE")));
}

} // namespace
