#include "framework/devud/FastRAMConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(FastRAMConfig, FollowsTheEnvironment) {
    const struct {
        const char* value;  // null: unset
        const char* fileName;
        bool enabled;
    } cases[] = {
        {"ON", "FastRAM.cfg", true}, {"off", "", false}, {"my.cfg", "my.cfg", true}, {"", "", false}, {nullptr, "", false},
    };
    for (auto c : cases) {
        if (c.value)
            setenv("ZARARAD_FASTRAM", c.value, 1);
        else
            unsetenv("ZARARAD_FASTRAM");
        FastRAM::FastRAMConfig config;
        EXPECT_STREQ(config.fileName, c.fileName) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(config.enabled, c.enabled);
    }
    setenv("ZARARAD_FASTRAM", std::string(300, 'f').c_str(), 1);
    FastRAM::FastRAMConfig longName;
    EXPECT_EQ(std::string(longName.fileName), std::string(260, 'f'));
}

TEST(FastRAMConfig, IsOneRecordPerProcess) {
    setenv("ZARARAD_FASTRAM", "1", 1);
    EXPECT_EQ(&FastRAM::FastRAMConfig::instance(), &FastRAM::fastRAMConfig());
    EXPECT_TRUE(FastRAM::FastRAMConfig::instance().enabled);
}

} // namespace
