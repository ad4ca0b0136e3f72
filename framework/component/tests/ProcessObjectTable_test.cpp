#include "framework/component/ProcessObjectTable.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/tests/ProcessHelpers.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string ownVariable() { return processObjectTableVariable(static_cast<std::uint64_t>(getpid())); }

void* publishedAddress() {
    void* address = nullptr;
    const char* value = std::getenv(ownVariable().c_str());
    if (value)
        std::sscanf(value, "%p", &address);
    return address;
}

std::string formatted(const void* address) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

// Runs `body` in a child process and returns its exit code (-1 when it did not exit).
template <class Body>
int inChild(Body body) {
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int object1, object2;

} // namespace

TEST(ProcessObjectTableTest, VariableNameCarriesTheProcessId) {
    EXPECT_EQ(processObjectTableVariable(4242), "QZ_SINGLETON_REGISTRY_4242");
}

TEST(ProcessObjectTableTest, IsPublishedAndSharedByEveryLibrary) {
    void* ours = getProcessObjectTable();
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(publishedAddress(), ours);
    HelperLibrary a("a"), b("b");
    EXPECT_EQ(a.symbol<void*()>("helperTable")(), ours);
    EXPECT_EQ(b.symbol<void*()>("helperTable")(), ours);

    a.symbol<void(const char*, void*)>("helperRegister")("SharedThing", &object1);
    EXPECT_EQ(lookupProcessObject("SharedThing", false), &object1);
    EXPECT_EQ(b.symbol<void*(const char*, bool)>("helperLookup")("SharedThing", false), &object1);
}

TEST(ProcessObjectTableTest, ReferenceCountsDecideWhenAnEntryGoes) {
    // Registering again replaces the object and restarts the count at one.
    registerProcessObject("Thing", &object1);
    registerProcessObject("Thing", &object2);
    EXPECT_EQ(lookupProcessObject("Thing", false), &object2);
    EXPECT_TRUE(releaseProcessObject("Thing"));
    EXPECT_EQ(lookupProcessObject("Thing", false), nullptr);

    // A lookup without the flag adds nothing; with it, one more release is needed.
    registerProcessObject("Thing", &object1);
    lookupProcessObject("Thing", false);
    lookupProcessObject("Thing", true);
    EXPECT_FALSE(releaseProcessObject("Thing"));
    EXPECT_EQ(lookupProcessObject("Thing", false), &object1);
    EXPECT_TRUE(releaseProcessObject("Thing"));
    EXPECT_EQ(lookupProcessObject("Thing", false), nullptr);

    EXPECT_FALSE(releaseProcessObject("NeverRegistered"));
}

TEST(ProcessObjectTableTest, ReleaseTellsWhetherTheCallerRegistered) {
    HelperLibrary a("a");
    registerProcessObject("OursReleasedByA", &object1);
    EXPECT_FALSE(a.symbol<bool(const char*)>("helperRelease")("OursReleasedByA"));
    EXPECT_EQ(lookupProcessObject("OursReleasedByA", false), nullptr) << "removed all the same";

    a.symbol<void(const char*, void*)>("helperRegister")("TheirsReleasedByA", &object2);
    EXPECT_TRUE(a.symbol<bool(const char*)>("helperRelease")("TheirsReleasedByA"));
}

TEST(ProcessObjectTableTest, CountsStayExactUnderConcurrentUseFromTwoLibraries) {
    HelperLibrary a("a");
    auto lookupInA = a.symbol<void*(const char*, bool)>("helperLookup");
    auto releaseInA = a.symbol<bool(const char*)>("helperRelease");
    registerProcessObject("Contended", &object1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                void* found = t % 2 ? lookupInA("Contended", true) : lookupProcessObject("Contended", true);
                ASSERT_EQ(found, &object1);
                // The registration's own reference keeps the entry: no release here may remove it.
                ASSERT_FALSE(t % 2 ? releaseInA("Contended") : releaseProcessObject("Contended"));
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(releaseProcessObject("Contended"));
    EXPECT_EQ(lookupProcessObject("Contended", false), nullptr);
}

TEST(ProcessObjectTableDeathTest, MalformedAddressEndsTheProcess) {
    for (const char* value : {"0x1234zz", "0x0", "nonsense", "0x10 "}) {
        EXPECT_EXIT(
            {
                setenv(ownVariable().c_str(), value, 1);
                HelperLibrary late("a");   // a library loaded now attaches through the variable
            },
            ::testing::ExitedWithCode(1),
            "^ERROR: Invalid environment var QZ_SINGLETON_REGISTRY_[0-9]+ value: " +
                std::string(value).substr(0, 6))
            << value;
    }
}

// An address that reads back well but is not a table of this process image is replaced by a
// new table, without touching memory that may not be there.
TEST(ProcessObjectTableTest, ForeignOrStaleAddressGetsANewTable) {
    void* unmapped = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    munmap(unmapped, 4096);
    void* noAccess = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    alignas(8) static unsigned char wrongMagic[104] = {104, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x89, 0x07};
    // The live table's header copied, as the replaced image left it: everything matches except
    // what identifies the image.
    alignas(8) static unsigned char otherImage[104];
    std::memcpy(otherImage, getProcessObjectTable(), 32);
    otherImage[25] ^= 0xff;

    struct Case { const char* what; const void* address; };
    const Case cases[] = {
        {"unmapped", unmapped},
        {"no access", noAccess},
        {"wrong magic", wrongMagic},
        {"other image", otherImage},
        {"misaligned", reinterpret_cast<const unsigned char*>(getProcessObjectTable()) + 1},
    };
    for (const auto& c : cases) {
        const int code = inChild([&] {
            setenv(ownVariable().c_str(), formatted(c.address).c_str(), 1);
            HelperLibrary late("a");
            void* table = late.symbol<void*()>("helperTable")();
            if (!table || table == c.address)
                return 2;
            return publishedAddress() == table ? 0 : 3;
        });
        EXPECT_EQ(code, 0) << c.what;
    }
    munmap(noAccess, 4096);
}

// exec keeps the pid and the environment but not the memory: the image that starts must not
// trust the address that the previous image published.
TEST(ProcessObjectTableTest, SurvivesExecWithTheVariableStillSet) {
    const int code = inChild([] {
        const std::string stale = formatted(getProcessObjectTable());
        registerProcessObject("BeforeExec", &object1);
        setenv(ownVariable().c_str(), stale.c_str(), 1);
        setenv("QZ_TEST_STALE_TABLE", stale.c_str(), 1);
        execl("/proc/self/exe", "exec-child", "--gtest_also_run_disabled_tests",
              "--gtest_filter=ProcessObjectTableExec.DISABLED_ChildAfterExec", nullptr);
        return 4;
    });
    EXPECT_EQ(code, 0);
}

TEST(ProcessObjectTableExec, DISABLED_ChildAfterExec) {
    const char* stale = std::getenv("QZ_TEST_STALE_TABLE");
    ASSERT_NE(stale, nullptr);
    void* table = getProcessObjectTable();
    // A fresh table (it may well sit at the same address).
    EXPECT_EQ(lookupProcessObject("BeforeExec", false), nullptr);
    EXPECT_EQ(publishedAddress(), table);
    registerProcessObject("AfterExec", &object1);
    EXPECT_EQ(lookupProcessObject("AfterExec", false), &object1);
}
