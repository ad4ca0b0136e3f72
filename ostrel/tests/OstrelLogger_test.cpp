// The lines the Ostrel logger prints and its one-line summaries of messages.
#include "ostrel/OstrelLogger.h"
#include "ostrel/OstrelMessage.h"

#include <gtest/gtest.h>


namespace {

using namespace ostrel::r0main;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

std::vector<uint64_t> request(const char* method, uint64_t target, uint64_t id, bool notification) {
    OstrelU64JsonWriter buffer;
    {
        OstrelU64JsonRequestWriter writer(buffer, method, target);
        writer.params().writeMember(makeU64JsonKey("rscId"), uint64_t(12));
        writer.setNoResponse(notification);
    }
    buffer.words()[1] = notification ? 0 : id;
    return buffer.words();
}

TEST(OstrelLogger, LinesAndPrefixes) {
    OstrelLogger logger("framework.GlobalInstance");
    CaptureStdout();
    logger.warning("x\n");
    logger.error("%d\n", 5);
    EXPECT_EQ(GetCapturedStdout(), "framework.GlobalInstance:Warning:x\nframework.GlobalInstance:Error:5\n");

    logger.flags = OstrelLogger::TIME_STAMP | OstrelLogger::TIME_DELTA;
    // "name:" then seconds within the period "ddd.dddddd:" then microseconds "%6lld:".
    const std::string prefix = logger.getPrefix();
    const std::string fields = prefix.substr(std::string("framework.GlobalInstance:").size());
    ASSERT_EQ(fields.size(), 18u) << prefix;
    EXPECT_EQ(fields[3], '.');
    EXPECT_EQ(fields[10], ':');
    EXPECT_EQ(fields[17], ':');
    EXPECT_EQ(fields.find_first_not_of("0123456789.: "), std::string::npos) << prefix;

    logger.flags = 0;
    const std::vector<uint64_t> words = request("m", 5, 1, false);
    CaptureStdout();
    logger.logMessage(words.data(), words.size());
    EXPECT_EQ(GetCapturedStdout(), "") << "flags 0 print no dump";
}

TEST(OstrelLogger, MessageSummaries) {
    OstrelLogger logger("L");
    const std::vector<uint64_t> req = request("resource_read", 5, 0x300000007, false);
    EXPECT_EQ(logger.getMessageSummary(req.data(), req.size()),
              "REQ:7: instance.3 -> instance.5 resource_read(instId:5, rscId:12 /*0xcu*/)");
    logger.nameResolver = [](uint64_t id) { return id == 3 ? std::string("client.tool") : std::string(); };
    EXPECT_EQ(logger.getMessageSummary(req.data(), req.size()),
              "REQ:7: client.tool -> instance.5 resource_read(instId:5, rscId:12 /*0xcu*/)");
    const std::vector<uint64_t> registration = request("instanceRegistry_registerInstance", 0, 4, false);
    EXPECT_EQ(logger.getMessageSummary(registration.data(), registration.size()),
              "REQ:4: -> framework.GlobalInstance instanceRegistry_registerInstance(instId:0, rscId:12 /*0xcu*/)");
    const std::vector<uint64_t> notification = request("m", 0, 0, true);
    EXPECT_EQ(logger.getMessageSummary(notification.data(), notification.size()).substr(0, 8), "NOT: -> ");

    OstrelU64JsonWriter error;
    startResponse(error, 0x300000002, 3);
    error.words()[3] = static_cast<uint64_t>(int64_t(-176));
    error.words().resize(4);
    error.writeString("bad");
    finishMessage(error, 0, message::kResponse);
    EXPECT_EQ(logger.getMessageSummary(error.words().data(), error.size()),
              "RES:2: client.tool <- error.code=E_u64json_encoding_error (0xffffff50), error.message=bad");

    logger.flags = OstrelLogger::DUMP_SUMMARY | OstrelLogger::DUMP_WORDS;
    CaptureStdout();
    logger.logMessage(error.words().data(), error.size());
    const std::string dump = GetCapturedStdout();
    EXPECT_NE(dump.find("L:RES:2: client.tool <- error.code="), std::string::npos) << dump;
    EXPECT_NE(dump.find("L:U64JSON: size=5, data=0xe220000000000005"), std::string::npos) << dump;
}

} // namespace
