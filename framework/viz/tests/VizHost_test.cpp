#include "framework/viz/VizHost.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

// The library links SystemC, which calls for an sc_main.
extern "C" int sc_main(int, char**) { return 0; }

namespace {

// Values as atoi gives them, without its undefined behaviour past int's range, and what is wrong.
TEST(EnvironmentNumbers, ReadLikeAtoiAndSayWhatIsWrong) {
    const struct {
        const char* text;
        int value;
        const char* problem;
    } cases[] = {
        {"250", 250, ""},
        {" -5", -5, ""},
        {"+7", 7, ""},
        {"-2147483648", INT_MIN, ""},
        {"30ms", 30, "has text after the number"},
        {"often", 0, "is not a number"},
        {"", 0, "is not a number"},
        {"-", 0, "is not a number"},
        {"2147483648", INT_MAX, "does not fit an int"},
        {"-99999999999999999999999", INT_MIN, "does not fit an int"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string problem;
        EXPECT_EQ(viz::leadingInt(c.text, problem), c.value);
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(EnvironmentNumbers, AVariableThatIsNotANumberIsNamedInAWarning) {
    unsetenv("QZ_VIZ_TEST_NUMBER");
    EXPECT_EQ(viz::envInt("QZ_VIZ_TEST_NUMBER", 20), 20);
    setenv("QZ_VIZ_TEST_NUMBER", "12", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(viz::envInt("QZ_VIZ_TEST_NUMBER", 20), 12);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    setenv("QZ_VIZ_TEST_NUMBER", "often", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(viz::envInt("QZ_VIZ_TEST_NUMBER", 20), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: environment variable QZ_VIZ_TEST_NUMBER=\"often\" is not a number; it is read as 0\n");
    unsetenv("QZ_VIZ_TEST_NUMBER");
}

} // namespace
