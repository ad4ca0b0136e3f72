#include "framework/component/QzStream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Collect : zt::qzostream {
    std::vector<std::string> texts;
    Collect() : zt::qzostream(256) {}
    void write(const char* text) override { texts.push_back(text); }
};

struct Chunks : zt::chunked_fostream {
    std::vector<std::string> lines;
    explicit Chunks(size_t width) : zt::chunked_fostream(width, 256) {}
    void writeLine(const char* text) override { lines.push_back(text); }
};

TEST(QzStream, EachFlushDeliversEverythingWrittenSinceTheLast) {
    Collect s;
    s << "0123456789" << std::flush;
    std::string big(300, 'x');
    big[299] = '\n';
    s << big << std::flush;
    s << std::flush;
    EXPECT_EQ((std::vector<std::string>{"0123456789", big, ""}), s.texts) << "no trimming without trim";
}

TEST(QzStream, ExactlyFullBufferIsDeliveredWhole) {
    Collect s;
    std::string full(256, 'y');
    s << full << std::flush << "after" << std::flush;
    EXPECT_EQ((std::vector<std::string>{full, "after"}), s.texts);
}

TEST(QzStream, ThrowingWriteDiscardsTheText) {
    struct Thrower : zt::qzostream {
        int calls = 0;
        std::string last;
        Thrower() : zt::qzostream(4) { exceptions(std::ios::badbit); }
        void write(const char* text) override {
            last = text;
            if (calls++ == 0)
                throw std::runtime_error("no");
        }
    } s;
    s << "longer than four";
    EXPECT_ANY_THROW(s.flush());
    s.clear();
    s << "ok" << std::flush;
    EXPECT_EQ("ok", s.last);
}

TEST(ChunkedStream, CutsAtLineFeedsAndWidth) {
    struct Case {
        size_t width;
        std::string text;
        std::vector<std::string> chunks;
    } cases[] = {
        {120, std::string(250, 'z'), {std::string(120, 'z'), std::string(120, 'z'), std::string(10, 'z')}},
        {3, "ab\n\ncdefg\n", {"ab", "", "cde", "fg"}},
        {3, "abc\nd", {"abc", "d"}},
        {0, "whole\ntext\n", {"whole\ntext"}},
        {3, "", {""}},
    };
    for (const Case& c : cases) {
        Chunks s(c.width);
        s << c.text << std::flush;
        EXPECT_EQ(c.chunks, s.lines) << c.text;
    }
}

TEST(TeeStream, FeedsEveryTargetWhateverTheirState) {
    std::ostringstream failed, good;
    failed.setstate(std::ios::failbit);
    zt::teeostream tee(8, &failed);
    tee.addTarget(good);
    tee << "more than eight bytes" << std::flush;
    EXPECT_EQ("more than eight bytes", good.str());
    std::ostringstream a, b;
    zt::teeostream both(4, &a);
    both.addTarget(b);
    both << "abcdefghij" << std::flush;
    EXPECT_EQ("abcdefghij", a.str());
    EXPECT_EQ(a.str(), b.str());
}

} // namespace
