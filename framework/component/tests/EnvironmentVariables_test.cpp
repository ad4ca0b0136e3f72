#include "framework/component/EnvironmentVariables.h"
#include "framework/component/ProcessObjectTable.h"
#include "framework/component/tests/ProcessHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

TEST(EnvironmentVariablesTest, ReadsPresentEmptyAndAbsentVariables) {
    setenv("QZ_TEST_EMPTY", "", 1);
    setenv("QZ_TEST_ONE", "1", 1);
    unsetenv("QZ_TEST_ABSENT");
    struct Case { const char* name; bool present; const char* value; };
    const Case cases[] = {
        {"QZ_TEST_EMPTY", true, ""},
        {"QZ_TEST_ONE", true, "1"},
        {"QZ_TEST_ABSENT", false, nullptr},
        {nullptr, false, nullptr},
    };
    for (const auto& c : cases) {
        const std::string label = c.name ? c.name : "(null)";
        EXPECT_EQ(QZEnvironmentVariables::is_env_present(c.name), c.present) << label;
        for (bool takeLock : {true, false}) {
            std::string value = "untouched";
            EXPECT_EQ(QZEnvironmentVariables::try_get_env(c.name, value, takeLock), c.present) << label;
            EXPECT_EQ(value, c.present ? c.value : "untouched") << label;
        }
        if (c.present) {
            EXPECT_EQ(QZEnvironmentVariables::get_env(c.name), c.value);
        } else {
            try {
                QZEnvironmentVariables::get_env(c.name);
                ADD_FAILURE() << label << " did not throw";
            } catch (const zt::EnVarNotPresent& e) {
                EXPECT_STREQ(e.what(), "environment variable not present");
            }
        }
    }
}

TEST(EnvironmentVariablesTest, SetsRemovesAndRefusesBadNames) {
    EXPECT_TRUE(QZEnvironmentVariables::set_env_nonempty("QZ_TEST_SET", "x"));
    EXPECT_EQ(QZEnvironmentVariables::get_env("QZ_TEST_SET"), "x");
    EXPECT_TRUE(QZEnvironmentVariables::set_env_nonempty("QZ_TEST_SET", ""));
    EXPECT_FALSE(QZEnvironmentVariables::is_env_present("QZ_TEST_SET")) << "empty value removes";

    EXPECT_FALSE(QZEnvironmentVariables::set_env_nonempty("QZ=BAD", "1"));
    EXPECT_FALSE(QZEnvironmentVariables::set_env_nonempty("", "1"));
    EXPECT_FALSE(QZEnvironmentVariables::set_env_nonempty(nullptr, "1"));
    EXPECT_FALSE(QZEnvironmentVariables::is_env_present("QZ"));
}

TEST(EnvironmentVariablesTest, LibrariesOfOneProcessShareTheLockAndTheEnvironment) {
    HelperLibrary a("a"), b("b");
    ASSERT_NE(a.handle, nullptr);
    ASSERT_NE(b.handle, nullptr);
    void* ours = lookupProcessObject(typeid(EnvMutex).name(), false);
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(a.symbol<void*()>("helperEnvMutex")(), ours);
    EXPECT_EQ(b.symbol<void*()>("helperEnvMutex")(), ours);

    EXPECT_TRUE(a.symbol<bool(const char*, const char*)>("helperSetEnv")("QZ_TEST_FROM_A", "a"));
    EXPECT_EQ(QZEnvironmentVariables::get_env("QZ_TEST_FROM_A"), "a");
}

TEST(EnvironmentVariablesTest, ConcurrentWritersAndReadersFromTwoLibraries) {
    HelperLibrary a("a");
    auto setFromA = a.symbol<bool(const char*, const char*)>("helperSetEnv");
    ASSERT_NE(setFromA, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const std::string name = "QZ_TEST_RACE_" + std::to_string(t);
            for (int i = 0; i < 300; ++i) {
                const std::string value = std::to_string(i + 1);
                if (t % 2)
                    EXPECT_TRUE(setFromA(name.c_str(), value.c_str()));
                else
                    EXPECT_TRUE(QZEnvironmentVariables::set_env_nonempty(name.c_str(), value.c_str()));
                EXPECT_EQ(QZEnvironmentVariables::get_env(name.c_str()), value);
                std::string shared;
                if (QZEnvironmentVariables::try_get_env("QZ_TEST_RACE_0", shared)) {
                    EXPECT_FALSE(shared.empty());
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
}
