#include "framework/component/ProcessSingleton.h"

#include "framework/component/OSServices.h"
#include "framework/component/tests/ProcessHelpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using ProcessSingleton::Pointer;

int constructed = 0;
int destroyed = 0;

template <std::size_t Size>
struct Counted {
    Counted() { ++constructed; }
    ~Counted() { ++destroyed; }
    char bytes[Size] = {};
};

// The shared block as every process of the user sees it.
struct ProcessEntry {
    std::uint64_t processId, creationTime, registry;
};
struct Block {
    std::uint64_t magic1, magic2, blockSize, registrySize, lockHandle, processCount;
    ProcessEntry processes[680];
};
static_assert(sizeof(Block) == 16368);
constexpr const char* kBaseName = "QZ_GLB_ObjectRegistry";

// A user id of this test's own: its shared block is not the one of any other process.
uid_t isolatedUser(int which) { return 400000 + static_cast<uid_t>(getpid() % 100000) * 10 + which; }

void becomeUser(uid_t uid) {
    if (seteuid(uid) != 0)
        std::abort();
}

Block* mapBlock() {
    OSHandle mapping = 0;
    return static_cast<Block*>(mapSharedMemory(kBaseName, sizeof(Block), mapping));
}

void prepareBlock(Block& block) {
    std::memset(&block, 0, sizeof block);
    block.magic1 = 0x3C9E6B214D7A0F58ULL;
    block.magic2 = 0x05A8AEC05A8AEC05ULL;
    block.blockSize = 16368;
    block.registrySize = 32736;
}

void removeIsolatedObjects(uid_t uid) {
    const std::string name = "/" + std::string(kBaseName) + std::to_string(uid);
    shm_unlink(name.c_str());
    shm_unlink((name + "_lk").c_str());
}

class IsolatedUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to act as a user of its own";
        setenv("ZARARAD_USE_SINGLETON_REGISTRY", "0", 1);
    }
    void TearDown() override {
        for (int which = 0; which < 8; ++which)
            removeIsolatedObjects(isolatedUser(which));
    }

    // Runs `body` as user `which` in a child process; its exit code, or -1.
    template <class Body>
    int asUser(int which, Body body) {
        const uid_t uid = isolatedUser(which);
        const pid_t child = fork();
        if (child == 0) {
            becomeUser(uid);
            _exit(body());
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

} // namespace

TEST(ProcessSingletonTest, TwoLibrariesShareOneObject) {
    setenv("ZARARAD_USE_SINGLETON_REGISTRY", "0", 1);
    HelperLibrary a("a"), b("b");
    auto acquireIn = [](const HelperLibrary& library) {
        return library.symbol<void*(const char*)>("helperAcquireSingleton")("SharedCounter");
    };
    auto valueOf = [](const HelperLibrary& library, void* pointer) {
        return library.symbol<long*(void*)>("helperSingletonValue")(pointer);
    };
    auto count = [&](const char* what) {
        return a.symbol<int()>(what)() + b.symbol<int()>(what)();
    };
    void* inA = acquireIn(a);
    void* inB = acquireIn(b);
    ASSERT_EQ(valueOf(a, inA), valueOf(b, inB));
    EXPECT_EQ(count("helperConstructions"), 1);
    *valueOf(a, inA) = 42;
    EXPECT_EQ(*valueOf(b, inB), 42);

    a.symbol<void(void*)>("helperReleaseSingleton")(inA);
    EXPECT_EQ(count("helperDestructions"), 0) << "B still holds it";
    b.symbol<void(void*)>("helperReleaseSingleton")(inB);
    EXPECT_EQ(count("helperDestructions"), 1);

    // A fresh object once every holder has gone.
    void* again = acquireIn(a);
    EXPECT_EQ(*valueOf(a, again), 0);
    EXPECT_EQ(count("helperConstructions"), 2);
    a.symbol<void(void*)>("helperReleaseSingleton")(again);
}

TEST(ProcessSingletonTest, NamesUpToTwentyThreeCharactersAreFoundAgain) {
    setenv("ZARARAD_USE_SINGLETON_REGISTRY", "0", 1);
    for (const char* name : {"GlobalData", "FastRAMConfig", "x", "NameOfExactly23Letters_"}) {
        ASSERT_LE(std::strlen(name), 23u);
        constructed = destroyed = 0;
        {
            Pointer<Counted<16>> first, second;
            first.acquire(name);
            second.acquire(name, sizeof(Counted<16>));
            EXPECT_EQ(first.get(), second.get()) << name;
            EXPECT_EQ(constructed, 1) << name;
        }
        EXPECT_EQ(destroyed, 1) << name;
    }
}

TEST(ProcessSingletonDeathTest, RefusesWhatTheRegistryCannotHold) {
    setenv("ZARARAD_USE_SINGLETON_REGISTRY", "0", 1);
    // Only 23 characters are stored: a longer name would never find its own entry again.
    EXPECT_DEATH(
        {
            Pointer<Counted<16>> pointer;
            pointer.acquire("NameOfExactly24Letters__");
        },
        "FATAL ERROR: ZARARAD - ObjectRegistry \"name too long\"");
    EXPECT_DEATH(
        {
            Pointer<Counted<16>> small;
            Pointer<Counted<32>> large;
            small.acquire("GlobalData");
            large.acquire("GlobalData");
        },
        "FATAL ERROR: ZARARAD - ObjectRegistry \"type mismatch\"");
    EXPECT_DEATH(
        {
            std::vector<Pointer<Counted<1>>> pointers(681);
            for (int i = 0; i < 681; ++i)
                pointers[static_cast<std::size_t>(i)].acquire(("Object" + std::to_string(i)).c_str());
        },
        "FATAL ERROR: ZARARAD - ObjectRegistry \"registry full\"");
}

TEST(ProcessSingletonTest, OptionalLibraryWarningComesOncePerLibraryAndNotWhenDisabled) {
    unsetenv("ZARARAD_SINGLETON_REGISTRY");
    setenv("ZARARAD_USE_SINGLETON_REGISTRY", "0", 1);
    ::testing::internal::CaptureStderr();
    { Pointer<Counted<8>> disabled; }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    unsetenv("ZARARAD_USE_SINGLETON_REGISTRY");
    ::testing::internal::CaptureStderr();
    {
        Pointer<Counted<8>> first, second;
        first.acquire("AfterWarning");
        second.acquire("AfterWarning");
        EXPECT_EQ(first.get(), second.get()) << "the shared-memory path serves instead";
    }
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    const std::string notFound = "The vyx_singleton_registry dynamic library was not found.\n";
    ASSERT_THAT(warnings, HasSubstr(notFound));
    EXPECT_THAT(warnings.substr(warnings.find(notFound) + notFound.size()), Not(HasSubstr(notFound)));
    EXPECT_THAT(warnings, HasSubstr("WARNING: Continuing without the shared object registry library.\n"));
}

TEST(ProcessSingletonTest, OptionalLibraryWithoutItsEntryPointIsWarnedAbout) {
    std::string directory;
    getExecutableDirectory(directory);
    setenv("ZARARAD_SINGLETON_REGISTRY", (directory + "libprocess_object_helper_a.so").c_str(), 1);
    unsetenv("ZARARAD_USE_SINGLETON_REGISTRY");
    ::testing::internal::CaptureStderr();
    { Pointer<Counted<8>> pointer; }
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("Symbols are missing from the vyx_singleton_registry library\n"));
}

TEST_F(IsolatedUser, OptionalLibraryHoldsTheTableWhenPresent) {
    const std::string fake = TOVO_SINGLETON_REGISTRY;
    const int code = asUser(0, [&] {
        setenv("ZARARAD_SINGLETON_REGISTRY", fake.c_str(), 1);
        unsetenv("ZARARAD_USE_SINGLETON_REGISTRY");
        HelperLibrary a("a");
        void* inA = a.symbol<void*(const char*)>("helperAcquireSingleton")("ViaLibrary");
        Pointer<Counted<sizeof(long)>> ours;
        ours.acquire("ViaLibrary");
        if (static_cast<void*>(ours.get()) != a.symbol<long*(void*)>("helperSingletonValue")(inA))
            return 2;
        void* library = dlopen(fake.c_str(), RTLD_NOW | RTLD_NOLOAD);
        auto* table = reinterpret_cast<ProcessSingleton::ObjectRegistry* (*)()>(
            dlsym(library, "vyx_getSingletonRegistry"))();
        if (table->count != 1 || std::strcmp(table->entries[0].name, "ViaLibrary") != 0)
            return 3;
        // No shared memory was needed.
        const std::string block = "/" + std::string(kBaseName) + getUserName();
        return shm_open(block.c_str(), O_RDONLY, 0) < 0 ? 0 : 4;
    });
    EXPECT_EQ(code, 0);
}

// Entries another process left behind, and what acquire makes of each.
TEST_F(IsolatedUser, AcquirePurgesAndReplacesStaleProcessEntries) {
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const auto live = static_cast<std::uint64_t>(getpid());   // the parent outlives the child

    struct Case { const char* what; bool ownId; std::uint64_t otherId; bool sameTime; std::uint64_t registry; std::uint64_t kept; };
    const Case cases[] = {
        {"ended process", false, static_cast<std::uint64_t>(ended), true, 0x1000, 0},
        {"live process", false, live, true, 0x1000, 1},
        {"same id, earlier process", true, 0, false, 0x1000, 0},
        {"same process, earlier image", true, 0, true, 0x1000, 0},
        {"zero block", false, 0, false, 0, 0},
    };
    int which = 0;
    for (const auto& c : cases) {
        const int code = asUser(which++, [&] {
            Block* block = mapBlock();
            if (c.registry) {
                prepareBlock(*block);
                block->processes[0] = {c.ownId ? getProcessId() : c.otherId,
                                       getProcessCreationTime() + (c.sameTime ? 0 : 1), c.registry};
                block->processCount = 1;
            }
            Pointer<Counted<8>> pointer;
            pointer.acquire("AfterPurge");
            if (block->magic1 != 0x3C9E6B214D7A0F58ULL || block->blockSize != 16368)
                return 2;
            if (block->processCount != c.kept + 1)
                return 3;
            const ProcessEntry& ours = block->processes[c.kept];
            if (ours.processId != getProcessId() || ours.creationTime != getProcessCreationTime() ||
                ours.registry == c.registry)
                return 4;
            if (block->lockHandle != 0 || block->processes[679].registry != 0)
                return 5;
            pointer.release("AfterPurge", 8);
            // The table emptied: this process leaves the block.
            return block->processCount == c.kept ? 0 : 6;
        });
        EXPECT_EQ(code, 0) << c.what;
    }
}

TEST_F(IsolatedUser, DamagedOrFullBlockAborts) {
    struct Case { const char* what; void (*damage)(Block&); const char* message; };
    const Case cases[] = {
        {"block size", [](Block& b) { b.blockSize = 16000; }, "GlobalPointer \"table type mismatch\""},
        {"table size", [](Block& b) { b.registrySize = 32000; }, "GlobalPointer \"pointer type mismatch\""},
        {"handle left", [](Block& b) { b.processes[679].registry = 7; }, "GlobalPointer \"unexpected handle in memory\""},
        // 679 live processes: the next would overwrite the mapping handle slot.
        {"full", [](Block& b) {
             for (auto& entry : b.processes)
                 entry = {static_cast<std::uint64_t>(getppid()), 1, 0x1000};
             b.processes[679] = {};
             b.processCount = 679;
         }, "GlobalPointer \"process table full\""},
    };
    int which = 0;
    for (const auto& c : cases) {
        const uid_t uid = isolatedUser(which++);
        EXPECT_DEATH(
            {
                becomeUser(uid);
                Block* block = mapBlock();
                prepareBlock(*block);
                c.damage(*block);
                Pointer<Counted<8>> pointer;
                pointer.acquire("Damaged");
            },
            std::string("FATAL ERROR: ZARARAD - ") + c.message)
            << c.what;
    }
    // The full block was left closed, so the processes already listed go on using it.
    const std::string full = "/" + std::string(kBaseName) + std::to_string(isolatedUser(3));
    const int fd = shm_open(full.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    auto* block = static_cast<const Block*>(mmap(nullptr, sizeof(Block), PROT_READ, MAP_SHARED, fd, 0));
    close(fd);
    ASSERT_NE(block, MAP_FAILED);
    EXPECT_EQ(block->processCount, 679u);
    EXPECT_EQ(block->processes[679].registry, 0u);
    EXPECT_EQ(block->lockHandle, 0u);
    munmap(const_cast<Block*>(block), sizeof(Block));
}
