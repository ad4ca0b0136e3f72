#include "platform/peripherals/MMCBackingStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// The library links SystemC, which calls for an sc_main.
extern "C" int sc_main(int, char**) { return 0; }

namespace {

using Tovo4_RD_Halvard_NMS::MMCBackingStore;

constexpr uint64_t kMiB = 1 << 20, kWindow = 2 * kMiB;

struct TempFile {
    explicit TempFile(uint64_t size) {
        std::string name = ::testing::TempDir() + "mmc-store-XXXXXX";
        const int fd = ::mkstemp(name.data());
        path = name;
        EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ::close(fd);
    }
    ~TempFile() { ::unlink(path.c_str()); }
    std::vector<uint8_t> bytes(uint64_t offset, size_t n) const {
        std::vector<uint8_t> out(n);
        const int fd = ::open(path.c_str(), O_RDONLY);
        EXPECT_EQ(::pread(fd, out.data(), n, static_cast<off_t>(offset)), static_cast<ssize_t>(n));
        ::close(fd);
        return out;
    }
    std::string path;
};

// Images smaller than, equal to and larger than a window: the window is the image's size
// within [granularity, 2 MiB], in whole granules; blocks anywhere in the image are reachable
// and writes through them reach the file.
TEST(MMCBackingStore, WindowsFollowTheImageSize) {
    struct Case {
        uint64_t size;
        uint64_t window;
        size_t viewsAfterLastBlock;
    } cases[] = {
        {100, 0x10000, 1},
        {0x18100, 0x10000, 2},
        {kMiB, kMiB, 1},
        {kWindow, kWindow, 1},
        {3 * kMiB, kWindow, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TempFile file(c.size);
        MMCBackingStore store(file.path, "mmc");
        ASSERT_TRUE(store.usable());
        EXPECT_EQ(store.status(), 0);
        EXPECT_EQ(store.size(), c.size);
        EXPECT_FALSE(store.readOnly());
        EXPECT_EQ(store.windowSize(), c.window);
        EXPECT_EQ(store.mappedViews(), 1u);
        if (c.size < 512)
            continue;
        const uint64_t last = (c.size & ~uint64_t(511)) - 512;
        uint8_t* block = store.accessBlock(last + 17, 512);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xA5, 512);
        EXPECT_EQ(store.mappedViews(), c.viewsAfterLastBlock);
        uint8_t* first = store.accessBlock(0, 512);
        ASSERT_NE(first, nullptr);
        first[0] = 0x42;
        EXPECT_EQ(file.bytes(last, 512), std::vector<uint8_t>(512, 0xA5));
        EXPECT_EQ(file.bytes(0, 1)[0], 0x42);
    }
}

TEST(MMCBackingStore, UnusableImagesSayWhy) {
    std::string made = ::testing::TempDir() + "mmc-dir-XXXXXX";
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    const char* dir = made.c_str();
    TempFile empty(0);
    struct Case {
        std::string path;
        int32_t status;
        std::string error;
    } cases[] = {
        {"", 1, "no image file connected"},
        {"/nonexistent/image", 1, "no image file connected"},
        {dir, -1, "Couldn't open '" + std::string(dir) + "' (21)"},
        {empty.path, -1, "map (off=0x0) failed (22)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MMCBackingStore store(c.path, "mmc");
        EXPECT_FALSE(store.usable());
        EXPECT_EQ(store.status(), c.status);
        EXPECT_EQ(store.errorText(), c.error);
        EXPECT_EQ(store.accessBlock(0, 512), nullptr);
    }
    ::rmdir(dir);

    // A window that cannot be mapped: no pointer, and the failure's text.
    TempFile file(4 * kWindow);
    MMCBackingStore store(file.path, "mmc");
    ASSERT_NE(store.accessBlock(0, 512), nullptr);
    EXPECT_EQ(store.close(), 0);
    EXPECT_NE(store.accessBlock(0, 512), nullptr) << "mapped windows outlive the file";
    EXPECT_EQ(store.accessBlock(kWindow + 512, 512), nullptr);
    EXPECT_EQ(store.status(), -1);
    EXPECT_EQ(store.errorText(), "map (off=0x200200) failed (22).");
}

// At most 16 windows stay mapped; whichever the generator picks, the window of the block lent
// to the host stays, so the host's pointer remains valid.
TEST(MMCBackingStore, EvictionNeverTakesTheLentWindow) {
    constexpr uint64_t kWindows = 40;
    TempFile file(kWindows * kWindow);
    MMCBackingStore store(file.path, "mmc");
    std::set<uint64_t> everMissing;
    for (uint64_t lent = 0; lent < kWindows; lent += 3) {
        uint8_t* block = store.accessBlock(lent * kWindow + 1024, 512);
        ASSERT_NE(block, nullptr);
        store.lend(block);
        for (uint64_t round = 0; round < 3; ++round)
            for (uint64_t w = 0; w < kWindows; ++w) {
                ASSERT_NE(store.accessBlock(w * kWindow, 512), nullptr);
                EXPECT_LE(store.mappedViews(), MMCBackingStore::kMostViews);
                block[0] = uint8_t(w); // faults if the window was unmapped
            }
        EXPECT_EQ(file.bytes(lent * kWindow + 1024, 1)[0], uint8_t(kWindows - 1));
    }
}

// The store keeps a generator of its own: the process's stays as its user seeded it.
TEST(MMCBackingStore, LeavesTheProcessGeneratorAlone) {
    TempFile file(kMiB);
    std::srand(1234);
    const int expected = std::rand();
    std::srand(1234);
    MMCBackingStore store(file.path, "mmc");
    EXPECT_EQ(std::rand(), expected);
}

} // namespace
