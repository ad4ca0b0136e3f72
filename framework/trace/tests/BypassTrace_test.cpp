#include "framework/trace/BypassTrace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "framework/component/TraceField.h"
#include "framework/trace/ComponentTrace.h"

namespace {

// Bypass settings are decided once per process; CTest runs each case in a process of its own.
void bypass(const char* on, const char* format) {
    setenv("QZ_TRACE_BYPASS", on, 1);
    if (format)
        setenv("QZ_TRACE_BYPASS_FORMAT", format, 1);
    else
        unsetenv("QZ_TRACE_BYPASS_FORMAT");
    qz::installBypassPrinter();
}

const trace_source_details::source_decl kIrq{
    "irq", "Interrupt", {{"a", "number"}, {"b", "flag"}}};
const trace_source_details::source_decl kOp{
    "op", "", {{"code", "", {{1, "ADD"}}}, {"text", ""}}};

TEST(BypassTraceTest, PrintsOneLinePerEventOfAnUnobservedSource) {
    bypass("1", nullptr);
    zt::ZTComponentTrace owner;
    owner.setInstanceName("top.dev");
    trace_source_t<void(uint32_t, bool)> source(kIrq);
    source.define();
    owner.registerEventSource(&source);
    testing::internal::CaptureStderr();
    source.fire(7, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "top.dev.irq: a: 0x7 b: N\n");
    EXPECT_TRUE(source.isEnabled());
}

TEST(BypassTraceTest, FormatsByTable) {
    struct Case {
        const char* format;
        uint32_t code;
        const char* expected;
    } cases[] = {
        {nullptr, 1, "<UNKNOWN COMPONENT>.op: code: 0x1 text: hi\n"},
        {"1", 1, "op: code: ADD text: hi\n"},
        {"1", 5, "op: code: ?0x5 text: hi\n"},
        {"2", 1, " text: hi\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                bypass("0x1", c.format);
                {
                    trace_source_t<void(uint32_t, const char*)> source(kOp);
                    source.define();
                    source.fire(c.code, "hi");
                }
                std::_Exit(0);  // the settings die with this process; no exit-time checks
            },
            testing::ExitedWithCode(0), testing::HasSubstr(c.expected));
    }
}

TEST(BypassTraceTest, SourcesWithoutFieldsAndByteBlocks) {
    bypass("1", nullptr);
    zt::ZTComponentTrace owner;
    owner.setComponentType("TelnetTerminal", "1.0");
    trace_source_t<void()> tick;
    tick.setName("tick");
    owner.registerEventSource(&tick);
    zt::EventSource<zt::size_and_pointer<8>> block("blk", "");
    block.addField("data", "", zt::kFieldUnsigned, 0, 8);
    const uint8_t bytes[] = {0x0a, 0x1b, 0x2c};
    testing::internal::CaptureStderr();
    tick.fire();
    block.fire({3, bytes});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "<UNKNOWN TelnetTerminal>.tick: \n<UNKNOWN COMPONENT>.blk: data[3]: 0a:1b:2c\n");
}

TEST(BypassTraceTest, OffWhenUnsetAndObservedSourcesStillRecord) {
    unsetenv("QZ_TRACE_BYPASS");
    qz::installBypassPrinter();
    zt::EventSource<uint32_t> source("s", "");
    source.addField("v", "", zt::kFieldUnsigned, 4, 0);
    testing::internal::CaptureStderr();
    source.fire(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(source.bypassState(), 0);
    EXPECT_FALSE(source.isEnabled());
}

TEST(BypassTraceTest, AConsumerWithoutStreamBindsSilently) {
    zt::EventSource<uint32_t> source("s", "");
    source.addField("v", "", zt::kFieldUnsigned, 4, 0);
    {
        qz::OstreamBypassTraceConsumer silent(nullptr, 0, true, false);
        silent.registerSource(&source);
        EXPECT_EQ(source.bypassState(), 0);
        EXPECT_EQ(source.bypassConsumer(), &silent);
    }
    EXPECT_EQ(source.bypassConsumer(), nullptr);  // detached when the consumer went away
}

}  // namespace
