#include "framework/trace/TraceStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Lines {
    std::vector<std::string> seen;
    static void callback(void* self, const Zub::v1::EventClass* c, const uint8_t* record) {
        static_cast<Lines*>(self)->seen.emplace_back(reinterpret_cast<const char*>(record + c->getFieldOffset(0)));
    }
};

struct TextSource : trace_source_t<void(const char*)> {
    TextSource() {
        setName("commentary");
        addField("text", "", zt::kFieldText, 0, 200);
    }
};

TEST(TraceStreamTest, ReflowsEachFlushIntoLinesOfTheSource) {
    unsetenv("QZ_TRACE_BYPASS");
    zt::reflow_stream_to_trace_source_t<TextSource, 20> stream;
    stream << "ignored while nobody listens" << std::flush;
    Lines lines;
    stream.source.createEventClass(1)->registerCallback(&Lines::callback, &lines);
    stream << "the quick brown fox jumps over the lazy dog\nend" << std::flush;
    EXPECT_EQ(lines.seen, (std::vector<std::string>{"the quick brown", "fox jumps over the", "lazy dog", "end"}));
}

TEST(TraceStreamTest, ChunkedStreamFiresEveryLine) {
    unsetenv("QZ_TRACE_BYPASS");
    zt::stream_to_trace_source_t<TextSource, 8> stream;
    Lines lines;
    stream.source.createEventClass(1)->registerCallback(&Lines::callback, &lines);
    stream << "one\ntwo" << std::flush;
    EXPECT_EQ(lines.seen, (std::vector<std::string>{"one", "two"}));
}

}  // namespace
