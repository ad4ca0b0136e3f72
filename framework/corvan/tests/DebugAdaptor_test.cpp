#include "framework/component/DebugAdaptorProxy.h"
#include "framework/component/DebugAdaptorTargetInfo.h"
#include "framework/corvan/DoviInterface.h"
#include "framework/component/ParameterFilter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using testing::ElementsAre;
using vuruvi::DOVI_PARAM_INT;
using vuruvi::DOVI_PARAM_STRING;
using vuruvi::DoviParameterInfo_t;
using vuruvi::DoviParameterValue_t;

namespace {

// A target with five parameters that records what reaches it.
class FakeTarget : public vuruvi::DoviAllUnsupported {
public:
    vuruvi::DoviReturn_t DoviGetParameters(uint32_t start, uint32_t desired, uint32_t* actual,
                                           DoviParameterInfo_t* params) override {
        const char* names[] = {"a", "b", "c", "d", "e"};
        uint32_t n = 0;
        for (uint32_t i = start; i < 5 && n < desired; ++i, ++n)
            params[n] = DoviParameterInfo_t(0x10000010 + i, names[i], DOVI_PARAM_INT, "", 0, 0, 100, 1, "");
        *actual = n;
        return failing ? vuruvi::DOVI_STATUS_IllegalArgument : vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviSetParameters(uint32_t count, DoviParameterValue_t* values,
                                           vuruvi::DoviFactoryErrorMessage_t*) override {
        set.assign(values, values + count);
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviRegRead(uint32_t count, vuruvi::DoviReg_t*, uint32_t* read, bool sideEffects) override {
        *read = count;
        lastSideEffects = sideEffects;
        return vuruvi::DOVI_STATUS_TargetBusy;
    }
    vuruvi::DoviReturn_t DoviGetCacheInfo(uint32_t, vuruvi::DoviCacheInfo_t*) override {
        ++cacheInfoCalls;
        return vuruvi::DOVI_STATUS_OK;
    }

    bool failing = false;
    std::vector<DoviParameterValue_t> set;
    bool lastSideEffects = false;
    int cacheInfoCalls = 0;
};

TEST(Dovi2Proxy, ForwardsEverythingButTheCacheDescription) {
    FakeTarget target;
    vuruvi::Dovi2Proxy proxy(&target);
    uint32_t read = 0;
    EXPECT_EQ(proxy.DoviRegRead(3, nullptr, &read, true), vuruvi::DOVI_STATUS_TargetBusy);
    EXPECT_EQ(read, 3u);
    EXPECT_TRUE(target.lastSideEffects);
    EXPECT_EQ(proxy.DoviExecContinue(), vuruvi::DOVI_STATUS_CmdNotSupported);
    EXPECT_EQ(proxy.DoviGetCacheInfo(0, nullptr), vuruvi::DOVI_STATUS_CmdNotSupported);
    EXPECT_EQ(target.cacheInfoCalls, 0);
}

std::vector<std::string> listedNames(vuruvi::Dovi& dovi, vuruvi::DoviReturn_t* result = nullptr) {
    DoviParameterInfo_t infos[5];
    uint32_t actual = 0;
    vuruvi::DoviReturn_t status = dovi.DoviGetParameters(0, 5, &actual, infos);
    if (result)
        *result = status;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < actual; ++i)
        names.push_back(infos[i].name);
    return names;
}

TEST(DoviParameterProxy, ListsThroughTheFilter) {
    const ParameterFilter empty;
    const ParameterFilter hideC{{ParameterFilter::kFixed | 0x10000012, "c", DOVI_PARAM_INT, "", 0, 0, 100, 0, ""}};
    struct Case {
        const char* what;
        const ParameterFilter* filter;
        std::vector<std::string> names;
    } cases[] = {
        {"no filter", nullptr, {"a", "b", "c", "d", "e"}},
        {"empty filter", &empty, {"a", "b", "c", "d", "e"}},
        {"hiding filter", &hideC, {"a", "b", "d", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTarget target;
        DoviParameterProxy proxy(&target, c.filter);
        vuruvi::DoviReturn_t result;
        EXPECT_EQ(listedNames(proxy, &result), c.names);
        EXPECT_EQ(result, vuruvi::DOVI_STATUS_OK);
    }
}

TEST(DoviParameterProxy, PassesFailuresOnUnfiltered) {
    const ParameterFilter hideC{{ParameterFilter::kFixed | 0x10000012, "c", DOVI_PARAM_INT, "", 0, 0, 100, 0, ""}};
    FakeTarget target;
    target.failing = true;
    DoviParameterProxy proxy(&target, &hideC);
    vuruvi::DoviReturn_t result;
    EXPECT_THAT(listedNames(proxy, &result), ElementsAre("a", "b", "c", "d", "e"));
    EXPECT_EQ(result, vuruvi::DOVI_STATUS_IllegalArgument);
}

TEST(DoviParameterProxy, ClampsIntegerValuesIntoTheFilterRange) {
    const ParameterFilter filter{{0x10000011, "b", DOVI_PARAM_INT, "", 0, 0, 10, 0, ""},
                                 {0x10000013, "s", DOVI_PARAM_STRING, "", 0, 0, 10, 0, ""}};
    FakeTarget target;
    DoviParameterProxy proxy(&target, &filter);
    DoviParameterValue_t values[] = {{0x10000013, DOVI_PARAM_STRING, 99, "text"}, {0x10000011, DOVI_PARAM_INT, 99, ""}};
    vuruvi::DoviFactoryErrorMessage_t error;
    EXPECT_EQ(proxy.DoviSetParameters(2, values, &error), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(target.set.size(), 2u);
    EXPECT_EQ(target.set[0].intValue, 99);
    EXPECT_STREQ(target.set[0].stringValue, "text");
    EXPECT_EQ(target.set[1].intValue, 10);
}

class ThreeParameters : public BasicTargetInfo {
public:
    int described = 0;

protected:
    void describe() override {
        ++described;
        setTarget("Thing", "A thing", nullptr);
        addStringParameter("label", std::string(2000, 'x').c_str(), false, "Label");
        addIntParameter("level", -1, 4, 2, true, "Level");
        addBoolParameter("on", true, false, "On");
    }
};

TEST(BasicTargetInfo, PublishesNumberedDefinitionsOnceWithAnEmptyLastOne) {
    ThreeParameters info;
    const zt::ComponentFactory::TargetEntry& entry = info.getTargetInfo();
    EXPECT_EQ(&info.getTargetInfo(), &entry);
    EXPECT_EQ(info.described, 1);
    EXPECT_STREQ(entry.targetInfo->targetName, "Thing");
    EXPECT_STREQ(entry.targetInfo->componentType, "Peripheral");
    EXPECT_STREQ(entry.targetInfo->instanceName, "");
    EXPECT_EQ(entry.targetInfo->numberOfParameters, 3u);
    ASSERT_EQ(entry.parameterCount, 3u);
    const DoviParameterInfo_t* infos = entry.parameterInfos;
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(infos[i].id, i);
    EXPECT_EQ(std::strlen(infos[0].defaultString), 1023u);
    EXPECT_EQ(infos[1].dataType, DOVI_PARAM_INT);
    EXPECT_EQ(infos[1].minValue, -1);
    EXPECT_EQ(infos[1].isRunTime, 1u);
    EXPECT_EQ(infos[2].maxValue, 1);
    EXPECT_EQ(infos[2].defaultValue, 1);
    EXPECT_STREQ(infos[3].name, "");
    EXPECT_EQ(infos[3].dataType, vuruvi::DOVI_PARAM_INVALID);
}

// Registers whose accessors log their calls; the text register fills its whole buffer.
struct Device {
    std::vector<std::string> calls;
    size_t textCapacity = 0;

    static int32_t readA(void* self, int32_t argument, void* buffer, size_t capacity, bool) {
        static_cast<Device*>(self)->calls.push_back("A" + std::to_string(argument));
        if (capacity == sizeof(uint64_t))
            *static_cast<uint64_t*>(buffer) = 0x1234;
        return 0;
    }
    static int32_t readText(void* self, int32_t, void* buffer, size_t capacity, bool) {
        static_cast<Device*>(self)->textCapacity = capacity;
        std::memset(buffer, 'z', capacity);
        return 5;
    }
    static int32_t writeB(void* self, int32_t argument, const void*, size_t size, bool) {
        static_cast<Device*>(self)->calls.push_back("B" + std::to_string(argument) + "=" + std::to_string(size));
        return 7;
    }
};

TEST(DoviInterface, RegistersKeepTheAccessorsInForceWhenAdded) {
    Device device;
    qz::DoviInterface dovi("dev", nullptr);
    dovi.beginRegisterGroup("G1", {&device, &Device::readA}, {&device, &Device::writeB}, true);
    EXPECT_EQ(dovi.addRegister("R0", 0x10, 32, "first", 0, 0), 0u);
    dovi.beginRegisterGroup("G2", {}, {}, false);
    EXPECT_EQ(dovi.addRegister("R1", 0x20, 32, "second", 1, 1), 1u);

    uint64_t value = 0;
    EXPECT_EQ(dovi.RegisterRead(1, &value, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(value, 0x1234u);
    uint64_t five = 5;
    EXPECT_EQ(dovi.RegisterWrite(0, &five, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(dovi.RegisterWriteString(1, "abc", false), 7u);
    EXPECT_THAT(device.calls, ElementsAre("A32", "B16=8", "B32=3"));

    const auto& map = dovi.registerMap();
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].groupName, "G1");
    EXPECT_TRUE(map[0].groupFlag);
    EXPECT_EQ(map[1].groupName, "G2");
    EXPECT_EQ(map[1].access, 1u);
}

TEST(DoviInterface, IdsBeyondTheTableAreIllegalArguments) {
    Device device;
    qz::DoviInterface dovi("dev", nullptr);
    dovi.beginRegisterGroup("G", {&device, &Device::readA}, {&device, &Device::writeB}, false);
    dovi.addRegister("R0", 0, 32, "", 0, 0);
    uint64_t value = 99;
    std::string text = "unchanged";
    EXPECT_EQ(dovi.RegisterRead(1, &value, false), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(dovi.RegisterReadString(1, text, false), vuruvi::DOVI_STATUS_IllegalArgument);
    uint64_t one = 1;
    EXPECT_EQ(dovi.RegisterWrite(1, &one, false), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(dovi.RegisterWriteString(1, "x", false), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(value, 99u);
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(device.calls.empty());
}

TEST(DoviInterface, StringReadsGiveTheAccessorTheBufferSize) {
    Device device;
    qz::DoviInterface dovi("dev", nullptr);
    dovi.beginRegisterGroup("G", {&device, &Device::readText}, {}, false);
    uint32_t id = dovi.addStringRegister("NAME", 0, 8, "name", 1, 0);
    EXPECT_EQ(dovi.registerMap()[id].display, vuruvi::DOVI_REGTYPE_STRING);
    std::string text;
    EXPECT_EQ(dovi.RegisterReadString(id, text, false), 5u) << "the accessor's result is passed on";
    EXPECT_EQ(device.textCapacity, 256u);
    EXPECT_EQ(text, std::string(256, 'z')) << "a full buffer without terminator stays within its bounds";
}

TEST(DoviInterface, FieldsBelongToTheLastRegisterAndKeepEmptySymbols) {
    qz::DoviInterface dovi("dev", nullptr);
    dovi.addRegister("CTRL", 0, 32, "control", 0, 0);
    dovi.addField("EN", 0, 1, "enable", 0);
    dovi.addSymbolField("MODE", 4, 2, "mode", "off,slow,,fast", 1);
    const auto& map = dovi.registerMap();
    ASSERT_EQ(map.size(), 3u);
    EXPECT_TRUE(map[1].isField);
    EXPECT_EQ(map[1].parentId, 0u);
    EXPECT_EQ(map[2].bitPosition, 4u);
    EXPECT_EQ(map[2].display, vuruvi::DOVI_REGTYPE_SYMBOL);
    EXPECT_THAT(map[2].symbols, ElementsAre("off", "slow", "", "fast"));
}

} // namespace
