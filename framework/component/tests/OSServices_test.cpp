#include "framework/component/OSCriticalSection.h"
#include "framework/component/OSRandom.h"
#include "framework/component/OSServices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

std::string currentThreadName(pthread_t thread) {
    char name[64] = {};
    pthread_getname_np(thread, name, sizeof name);
    return name;
}

// Permission letters of the mapping that holds `address`, e.g. "rw-p".
std::string mappingPermissions(const void* address) {
    std::ifstream maps("/proc/self/maps");
    const auto where = reinterpret_cast<std::uintptr_t>(address);
    for (std::string line; std::getline(maps, line);) {
        std::istringstream in(line);
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::string perms;
        in >> std::hex >> begin >> dash >> end >> perms;
        if (where >= begin && where < end)
            return perms;
    }
    return "";
}

// A name no other test process uses, so parallel runs do not share objects.
std::string uniqueBaseName(const char* what) {
    return std::string("QZ_TEST_") + what + "_" + std::to_string(getpid()) + "_";
}

void unlinkNamed(const std::string& name) { shm_unlink(("/" + name).c_str()); }

} // namespace

TEST(ThreadName, KeepsTheFirstFifteenBytes) {
    struct Case { const char* given; const char* kept; };
    const Case cases[] = {
        {"QZ RTC Worker", "QZ RTC Worker"},
        {"QZ Ostrel Events Pump", "QZ Ostrel Event"},   // 21 characters: first 15
        {"", ""},
    };
    for (const auto& c : cases) {
        setThreadName(c.given);
        EXPECT_EQ(currentThreadName(pthread_self()), c.kept) << c.given;
    }
    std::thread other([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    setThreadName(other.native_handle(), "QZ Worker Thread Named Long");
    EXPECT_EQ(currentThreadName(other.native_handle()), "QZ Worker Threa");
    other.join();
}

TEST(CriticalSectionTest, IsRecursiveAndExcludesOtherThreads) {
    CriticalSection section;
    section.lock();
    section.lock();   // same thread again: must not deadlock
    section.unlock();
    section.unlock();

    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                section.lock();
                ++counter;
                section.unlock();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
}

TEST(LoadLibrary, ReportsEachFailedAttemptOnItsOwnLine) {
    std::string executableDirectory;
    ASSERT_EQ(getExecutableDirectory(executableDirectory), 0);
    {
        std::ostringstream errors;
        EXPECT_EQ(loadLibrary(nullptr, "libqz_absent.so", errors, true), nullptr);
        const std::string text = errors.str();
        ASSERT_THAT(text, StartsWith("\n")) << "module folder not tried: first line empty";
        std::istringstream lines(text.substr(1));
        std::string second, third;
        std::getline(lines, second);
        std::getline(lines, third);
        EXPECT_THAT(second, HasSubstr(executableDirectory + "libqz_absent.so"));
        EXPECT_THAT(third, HasSubstr("libqz_absent.so"));
    }
    {
        // With an address in libc and the flag clear, libc's folder is tried first.
        std::ostringstream errors;
        std::string libcDirectory;
        ASSERT_EQ(getModuleDirectory(reinterpret_cast<void*>(&std::strtoul), libcDirectory), 0);
        EXPECT_EQ(loadLibrary(reinterpret_cast<void*>(&std::strtoul), "libqz_absent.so", errors, false),
                  nullptr);
        EXPECT_THAT(errors.str(), StartsWith(libcDirectory + "libqz_absent.so"));
    }
}

TEST(LoadLibrary, FindsLibrariesBesideTheExecutableAndByName) {
    std::ostringstream errors;
    void* beside = loadLibrary(nullptr, "libprocess_object_helper_a.so", errors, true);
    ASSERT_NE(beside, nullptr) << errors.str();
    EXPECT_NE(getLibrarySymbol(beside, "helperTable"), nullptr);
    EXPECT_EQ(getLibrarySymbol(beside, "noSuchSymbol"), nullptr);
    EXPECT_THAT(getLastErrorText(), HasSubstr("noSuchSymbol"));
    // Kept loaded: the process-wide table it created outlives it and must stay reachable.

    void* byName = loadLibraryByName("libm.so.6");
    ASSERT_NE(byName, nullptr);
    EXPECT_NE(getLibrarySymbol(byName, "cos"), nullptr);
    EXPECT_TRUE(freeLibrary(byName));

    EXPECT_EQ(loadLibraryByName(""), nullptr);
    EXPECT_FALSE(freeLibrary(nullptr));
    EXPECT_NE(getProcessSymbol("malloc"), nullptr);
}

TEST(ModulePaths, NameTheExecutableAndTheModuleOfAnAddress) {
    std::string path;
    ASSERT_EQ(getModuleFileName(nullptr, path), 0);
    char* real = realpath("/proc/self/exe", nullptr);
    EXPECT_EQ(path, real);
    std::free(real);

    ASSERT_EQ(getModuleFileName(reinterpret_cast<void*>(&std::strtoul), path), 0);
    EXPECT_THAT(path, HasSubstr("libc"));

    std::string directory;
    EXPECT_EQ(getModuleDirectory(nullptr, directory), EINVAL);
    int onTheHeap = 0;
    auto* heap = new int(0);
    EXPECT_EQ(getModuleDirectory(heap, directory), ENOENT);
    EXPECT_EQ(getModuleDirectory(&onTheHeap, directory), ENOENT);
    delete heap;
}

TEST(ModulePaths, DirectoryOfPathKeepsTheTrailingSeparator) {
    struct Case { const char* path; const char* directory; };
    const Case cases[] = {
        {"/usr/lib/libx.so", "/usr/lib/"},
        {"/libx.so", "/"},
        {"libx.so", ""},
        {"a/b/", "a/b/"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getDirectoryOfPath(c.path), c.directory) << c.path;
}

TEST(PageMemory, AccessCodesGiveTheirProtection) {
    struct Case { int access; const char* perms; };
    const Case cases[] = {
        {PAGE_READ, "r--"}, {PAGE_READ_WRITE, "rw-"}, {PAGE_EXECUTE, "--x"},
        {PAGE_EXECUTE_READ, "r-x"}, {PAGE_EXECUTE_READ_WRITE, "rwx"}, {9, "---"}, {0, "---"},
    };
    for (const auto& c : cases) {
        void* pages = allocatePages(3 * 4096 + 1, c.access);
        ASSERT_NE(pages, nullptr) << c.access;
        EXPECT_THAT(mappingPermissions(pages), StartsWith(c.perms)) << c.access;
        EXPECT_TRUE(protectPages(pages, 4096, PAGE_READ_WRITE));
        static_cast<char*>(pages)[0] = 1;
        EXPECT_THAT(mappingPermissions(pages), StartsWith("rw-"));
        EXPECT_TRUE(freePages(pages)) << c.access;
        EXPECT_EQ(mappingPermissions(pages), "") << "whole allocation released";
    }
}

TEST(PageMemory, RejectsWhatItDidNotAllocate) {
    EXPECT_EQ(allocatePages(0, PAGE_READ_WRITE), nullptr);
    EXPECT_FALSE(freePages(nullptr));
    void* pages = allocatePages(100, PAGE_READ_WRITE);
    ASSERT_NE(pages, nullptr);
    EXPECT_FALSE(freePages(static_cast<char*>(pages) + 8));
    EXPECT_TRUE(freePages(pages));
}

TEST(ProcessInformation, DescribesThisProcess) {
    EXPECT_EQ(getProcessId(), static_cast<std::uint64_t>(getpid()));
    EXPECT_FALSE(getUserName().empty());
    EXPECT_GT(getPeakWorkingSetSize(), 0u);

    // Creation time: stable, and in the past hour of the file-time clock.
    const std::uint64_t created = getProcessCreationTime();
    EXPECT_EQ(getProcessCreationTime(), created);
    const auto now = static_cast<std::uint64_t>(std::time(nullptr) + 11644473600LL) * 10000000ULL;
    EXPECT_LE(created, now + 20000000ULL);
    EXPECT_GT(created, now - 36000000000ULL);
}

TEST(ProcessInformation, HasProcessEnded) {
    EXPECT_FALSE(hasProcessEnded(getProcessId()));
    EXPECT_TRUE(hasProcessEnded(0));
    EXPECT_TRUE(hasProcessEnded(~0ULL));

    const pid_t zombie = fork();
    if (zombie == 0)
        _exit(0);
    // Exited but not yet collected: it has ended all the same.
    for (int i = 0; i < 200 && !hasProcessEnded(static_cast<std::uint64_t>(zombie)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(hasProcessEnded(static_cast<std::uint64_t>(zombie)));
    waitpid(zombie, nullptr, 0);
    EXPECT_TRUE(hasProcessEnded(static_cast<std::uint64_t>(zombie)));
}

TEST(NamedObjects, SharedMemoryIsSharedBetweenProcessesAndOwnerOnly) {
    const std::string base = uniqueBaseName("map");
    OSHandle mapping = 0;
    auto* view = static_cast<std::uint64_t*>(mapSharedMemory(base, 100, mapping));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[4095 / 8], 0u) << "new memory is zero-filled up to the page end";
    struct stat st {};
    ASSERT_EQ(fstat(static_cast<int>(mapping), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 4096);

    view[0] = 0x1234;
    const pid_t child = fork();
    if (child == 0) {
        OSHandle other = 0;
        auto* seen = static_cast<std::uint64_t*>(mapSharedMemory(base, 100, other));
        const bool ok = seen[0] == 0x1234;
        seen[1] = 0x5678;
        unmapSharedMemory(seen, 100, other);
        _exit(ok ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(view[1], 0x5678u);
    unmapSharedMemory(view, 100, mapping);
    unlinkNamed(base + getUserName());
}

TEST(NamedObjects, LockLeftByADeadProcessIsFree) {
    const std::string base = uniqueBaseName("lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        lockNamedMutex(base);
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        pause();
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    const OSHandle lock = lockNamedMutex(base);
    unlockNamedMutex(lock);
    close(ready[0]);
    close(ready[1]);
    unlinkNamed(base + getUserName() + "_lk");
}

TEST(NamedObjectsDeathTest, RefusesAnObjectOthersCanReach) {
    const std::string base = uniqueBaseName("foreign");
    const std::string name = "/" + base + getUserName();
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    fchmod(fd, 0666);   // as another user's object would be
    close(fd);
    OSHandle mapping = 0;
    EXPECT_EXIT(mapSharedMemory(base, 100, mapping), ::testing::ExitedWithCode(1),
                "FATAL ERROR: call to shm_open\\(\\) failed \\[13 - Permission denied\\]");
    shm_unlink(name.c_str());
}

TEST(FatalSystemCallFailureDeathTest, ReportsTheCallAndExitsWithOne) {
    EXPECT_EXIT(
        {
            errno = ENOENT;
            fatalSystemCallFailure("shm_open", true);
        },
        ::testing::ExitedWithCode(1),
        "^FATAL ERROR: call to shm_open\\(\\) failed \\[2 - No such file or directory\\]\n$");
    EXPECT_EXIT(fatalSystemCallFailure("flock", false), ::testing::ExitedWithCode(1),
                "^FATAL ERROR: call to flock\\(\\) failed\n$");
}

TEST(AtomicXorShift64Test, FollowsXorShiftStar) {
    AtomicXorShift64 generator;
    generator.seed(1);
    EXPECT_EQ(generator.next(), 0x47E4CE4B896CDD1DULL);
    // The state after the first draw is 0x2000001: the next draw continues from it.
    AtomicXorShift64 fromState;
    fromState.seed(0x2000001);
    EXPECT_EQ(generator.next(), fromState.next());
}

TEST(AtomicXorShift64Test, ConcurrentDrawsShareOneSequence) {
    constexpr int kThreads = 4, kDraws = 5000;
    AtomicXorShift64 reference;
    reference.seed(42);
    std::set<std::uint64_t> expected;
    for (int i = 0; i < kThreads * kDraws; ++i)
        expected.insert(reference.next());

    AtomicXorShift64 shared;
    shared.seed(42);
    std::vector<std::vector<std::uint64_t>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kDraws; ++i)
                drawn[t].push_back(shared.next());
        });
    for (auto& thread : threads)
        thread.join();
    std::set<std::uint64_t> got;
    for (const auto& values : drawn)
        got.insert(values.begin(), values.end());
    EXPECT_EQ(got, expected) << "no value drawn twice, none skipped";
}
