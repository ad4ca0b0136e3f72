#include "framework/component/CheckpointInterface.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using cp::StreamInterface;

// Named in-memory streams, refusing single transfers at the same limit as the file streams.
// A stream may be told to move fewer bytes per call, or to fail, to show how the whole-
// transfer helpers cope.
class MemoryStreams : public StreamInterface {
public:
    std::map<std::string, std::string> files;
    std::vector<std::string> opened;
    std::vector<uint32_t> requested;
    uint32_t maxPerCall = UINT32_MAX;
    int32_t forcedResult = 1;  // 1: behave; 0 or -1: every transfer returns this
    bool touchBytes = true;     // false: count only, never look at the buffer

    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }

    int32_t open(const char* name, int32_t mode) override {
        opened.push_back(name);
        if (mode == kRead && !files.count(name)) return -1;
        if (mode == kWrite) files[name].clear();
        handles.push_back({name, 0});
        return static_cast<int32_t>(handles.size() - 1);
    }
    void close(int32_t) override {}
    int32_t read(int32_t handle, void* buffer, uint32_t size) override { return transfer(handle, buffer, nullptr, size); }
    int32_t write(int32_t handle, const void* data, uint32_t size) override { return transfer(handle, nullptr, data, size); }

private:
    struct Open {
        std::string name;
        uint64_t position;
    };
    std::vector<Open> handles;

    int32_t transfer(int32_t handle, void* out, const void* in, uint32_t size) {
        requested.push_back(size);
        if (size >= kTransferLimit) return -1;
        if (forcedResult != 1) return forcedResult;
        const uint32_t n = std::min(size, maxPerCall);
        if (!touchBytes) return static_cast<int32_t>(n);
        Open& h = handles.at(static_cast<size_t>(handle));
        std::string& file = files[h.name];
        if (out) {
            const uint64_t got = std::min<uint64_t>(n, file.size() - h.position);
            std::memcpy(out, file.data() + h.position, got);
            h.position += got;
            return static_cast<int32_t>(got);
        }
        file.append(static_cast<const char*>(in), n);
        return static_cast<int32_t>(n);
    }
};

TEST(StreamInterfaceTest, TransfersBeyondOneCallGoInChunksBelowTheRefusal) {
    // Memory images reach 2 GiB and more: reserve address space only, nothing is touched.
    const uint64_t size = (uint64_t{1} << 31) + 5;
    void* image = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(image, MAP_FAILED);
    MemoryStreams streams;
    streams.touchBytes = false;
    const int32_t handle = streams.open("image", StreamInterface::kWrite);

    EXPECT_TRUE(streams.writeAll(handle, image, size));
    EXPECT_TRUE(streams.readAll(handle, image, size));
    for (uint32_t chunk : streams.requested) EXPECT_LT(chunk, StreamInterface::kTransferLimit);
    munmap(image, size);
}

TEST(StreamInterfaceTest, WholeTransfersSucceedOnlyWhenEveryByteMoves) {
    struct Case {
        const char* what;
        uint32_t maxPerCall;
        int32_t forcedResult;
        bool ok;
    } cases[] = {
        {"one call", UINT32_MAX, 1, true},
        {"short transfers are resumed", 3, 1, true},
        {"an error fails", UINT32_MAX, -1, false},
        {"a transfer that moves nothing fails", UINT32_MAX, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStreams streams;
        streams.maxPerCall = c.maxPerCall;
        streams.forcedResult = c.forcedResult;
        const std::string data = "0123456789";
        const int32_t w = streams.open("s", StreamInterface::kWrite);
        EXPECT_EQ(streams.writeAll(w, data.data(), data.size()), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(streams.files["s"], data);
        char back[10] = {};
        const int32_t r = streams.open("s", StreamInterface::kRead);
        EXPECT_TRUE(streams.readAll(r, back, sizeof back));
        EXPECT_EQ(std::string(back, sizeof back), data);
    }
}

TEST(StreamInterfaceTest, ReadingPastTheEndOfAStreamFails) {
    MemoryStreams streams;
    streams.files["s"] = "abc";
    char buffer[8];
    EXPECT_FALSE(streams.readAll(streams.open("s", StreamInterface::kRead), buffer, sizeof buffer));
}

TEST(StreamInterfaceTest, WholeStreamsRoundTripThroughStringStreams) {
    MemoryStreams streams;
    const std::string text(3000, 'x');  // several 1024-byte reads
    std::stringstream out(text + "end");
    ASSERT_TRUE(streams.writeStream("doc", out));
    EXPECT_EQ(streams.files["doc"], text + "end");

    std::stringstream in("stale");
    ASSERT_TRUE(streams.readStream("doc", in));
    EXPECT_EQ(in.str(), text + "end");

    std::stringstream missing;
    EXPECT_FALSE(streams.readStream("absent", missing));
    streams.forcedResult = -1;
    EXPECT_FALSE(streams.readStream("doc", missing));
    EXPECT_FALSE(streams.writeStream("doc", out));
}

TEST(StreamInterfaceTest, NamesWithAnInnerNulNeverReachOpen) {
    MemoryStreams streams;
    streams.files["state"] = "{}";
    const std::string name("state\0/../../etc/passwd", 23);
    std::stringstream content("{}");
    EXPECT_FALSE(streams.readStream(name, content));
    EXPECT_FALSE(streams.writeStream(name, content));
    EXPECT_TRUE(streams.opened.empty());
    EXPECT_EQ(streams.files["state"], "{}");
}

}  // namespace
