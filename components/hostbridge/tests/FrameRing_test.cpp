#include "components/hostbridge/FrameRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

extern "C" int sc_main(int, char**) { return 0; }

namespace {

constexpr uint32_t kBlock = FrameRing::kBlockSize;

std::vector<uint8_t> pattern(uint32_t length, uint32_t seed) {
    std::vector<uint8_t> bytes(length);
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(seed * 31 + i * 7);
    return bytes;
}

std::vector<std::vector<uint8_t>> drainAll(FrameRing& ring) {
    std::vector<std::vector<uint8_t>> frames;
    ring.drain([&](const uint8_t* bytes, uint32_t length) { frames.emplace_back(bytes, bytes + length); });
    return frames;
}

TEST(FrameRing, RefusesEmptyAndOversizedFrames) {
    FrameRing ring;
    const std::vector<uint8_t> big(FrameRing::kMaxFrame + 1, 1);
    EXPECT_FALSE(ring.push(big.data(), 0));
    EXPECT_FALSE(ring.push(big.data(), uint32_t(big.size())));
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.blockCount(), 0u);
    EXPECT_TRUE(ring.push(big.data(), FrameRing::kMaxFrame));
    EXPECT_EQ(drainAll(ring).size(), 1u);
}

// An entry that would cross a block end is preceded by a filler; the consumer skips it.
TEST(FrameRing, FillerMovesTheFrameToTheNextBlock) {
    FrameRing ring;
    const auto first = pattern(100000, 1), second = pattern(40000, 2);
    ASSERT_TRUE(ring.push(first.data(), uint32_t(first.size())));
    EXPECT_EQ(ring.writePosition(), FrameRing::entrySize(100000));
    ASSERT_TRUE(ring.push(second.data(), uint32_t(second.size())));
    EXPECT_EQ(ring.writePosition(), kBlock + FrameRing::entrySize(40000));
    EXPECT_EQ(ring.blockCount(), 2u);
    const auto frames = drainAll(ring);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], first);
    EXPECT_EQ(frames[1], second);
    EXPECT_EQ(ring.readPosition(), ring.writePosition());
}

// Fifteen block-sized entries fit; the sixteenth would put the writer on the reader at the start
// of block 0 and make the full ring look empty, so it is refused until the reader moves on.
TEST(FrameRing, ExactFitOntoTheReaderIsRefused) {
    FrameRing ring;
    const auto frame = pattern(FrameRing::kMaxFrame, 3);
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(ring.push(frame.data(), FrameRing::kMaxFrame)) << i;
    EXPECT_FALSE(ring.push(frame.data(), FrameRing::kMaxFrame));
    EXPECT_FALSE(ring.empty());
    EXPECT_EQ(drainAll(ring).size(), 15u);
    EXPECT_TRUE(ring.push(frame.data(), FrameRing::kMaxFrame));
    EXPECT_EQ(ring.blockCount(), 15u);
}

// The same after a filler: a block-sized entry moved to block 15 would fill it exactly and put
// the writer on the reader waiting at the start of block 0.
TEST(FrameRing, ExactFitAfterAFillerOntoTheReaderIsRefused) {
    FrameRing ring;
    const auto full = pattern(FrameRing::kMaxFrame, 5), small = pattern(1514, 6);
    for (int i = 0; i < 14; ++i)
        ASSERT_TRUE(ring.push(full.data(), FrameRing::kMaxFrame)) << i;
    ASSERT_TRUE(ring.push(small.data(), 1514));
    EXPECT_FALSE(ring.push(full.data(), FrameRing::kMaxFrame));
    EXPECT_EQ(drainAll(ring).size(), 15u);
}

TEST(FrameRing, ReleaseDiscardsAndStartsOver) {
    FrameRing ring;
    const auto frame = pattern(1514, 4);
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(ring.push(frame.data(), 1514));
    ring.release();
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.blockCount(), 0u);
    EXPECT_EQ(ring.writePosition(), 0u);
    EXPECT_TRUE(drainAll(ring).empty());
    ASSERT_TRUE(ring.push(frame.data(), 1514));
    EXPECT_EQ(drainAll(ring).size(), 1u);
}

// A producer and a consumer thread run many laps of the ring; frames of mixed sizes (small,
// block-filling, fillers forced) arrive whole, in order, none lost, and blocks are recycled.
TEST(FrameRing, ProducerAndConsumerThreadsWrapManyTimes) {
    struct Case {
        const char* name;
        std::vector<uint32_t> lengths;
        uint32_t frames;
    };
    const Case cases[] = {
        {"small", {1, 15, 16, 17, 60, 1514}, 40000},
        {"large", {65568, 131184, 70000, 1, 131168}, 400},
        {"mixed", {1514, 9000, 65568, 64, 131184, 333}, 2000},
    };
    for (const Case& c : cases) {
        FrameRing ring;
        std::atomic<bool> done{false};
        uint32_t refusals = 0;
        std::thread producer([&] {
            for (uint32_t n = 0; n < c.frames; ++n) {
                const uint32_t length = c.lengths[n % c.lengths.size()];
                std::vector<uint8_t> frame = pattern(length, n);
                frame[0] = uint8_t(n);
                while (!ring.push(frame.data(), length)) {
                    ++refusals;
                    std::this_thread::yield();
                }
            }
            done = true;
        });
        uint32_t received = 0;
        bool intact = true;
        std::thread consumer([&] {
            auto take = [&](const uint8_t* bytes, uint32_t length) {
                std::vector<uint8_t> expected = pattern(c.lengths[received % c.lengths.size()], received);
                expected[0] = uint8_t(received);
                intact = intact && length == expected.size() && std::equal(bytes, bytes + length, expected.begin());
                ++received;
            };
            while (!done.load() || !ring.empty())
                ring.drain(take);
        });
        producer.join();
        consumer.join();
        EXPECT_EQ(received, c.frames) << c.name;
        EXPECT_TRUE(intact) << c.name;
        EXPECT_LE(ring.blockCount(), FrameRing::kBlocks) << c.name;
    }
}

} // namespace
