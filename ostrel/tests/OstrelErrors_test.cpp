// The texts Ostrel exceptions produce, and the call text of an error answer.
#include "ostrel/OstrelRequestSender.h"

#include <gtest/gtest.h>

namespace {

using namespace ostrel::r0main;

TEST(OstrelErrors, CodeTextsAndExceptionTexts) {
    EXPECT_EQ(getOstrelErrorCodeText(0xE15A), "(unknown error code 0xe15a)");
    EXPECT_EQ(getOstrelErrorCodeText(-5), "(unknown error code -0x0005)");
    EXPECT_EQ(getOstrelErrorCodeText(-176), "E_u64json_encoding_error");
    EXPECT_EQ(std::string(getOstrelErrorCodeName(0xE15A)), "(unknown error code)");

    OstrelErrorException plain(E_ok);
    EXPECT_STREQ(plain.what(), "OstrelErrorException(errorCode=E_ok)");
    EXPECT_EQ(plain.toString(), "E_ok");
    EXPECT_STREQ(OstrelErrorException(0xE1AB).what(), "OstrelErrorException(errorCode=(unknown error code 0xe1ab))");

    OstrelErrorExceptionString withMessage(E_io_error, "disk");
    EXPECT_EQ(withMessage.toString(), "E_io_error: disk");
    const char* first = withMessage.what();
    withMessage.setMessage("other");
    EXPECT_EQ(withMessage.what(), first) << "built once";
    EXPECT_STREQ(first, "OstrelErrorExceptionString(errorCode=E_io_error, message=disk)");

    OstrelErrorUnknownMember member("si\"ze");
    EXPECT_EQ(member.getData(), "{name:\"si\\\"ze\"}");
    EXPECT_STREQ(OstrelErrorUnknownMember("size").what(),
                 "OstrelErrorUnknownMember(errorCode=E_unknown_member, message=Unknown object member., "
                 "data={name:\"size\"})");
    OstrelErrorJsonParseError json("bad");
    EXPECT_EQ(json.getErrorCode(), E_json_parse_error);
    EXPECT_STREQ(json.getClassName(), "OstrelErrorJsonParseError");
}

OstrelPendingRequest answered(bool notification, int32_t code, const char* dataJson) {
    OstrelPendingRequest request("resource_read", 5);
    if (notification)
        request.setExpectsResponse(false);
    else
        request.params().writeMember(makeU64JsonKey("rscId"), uint64_t(12));
    const std::vector<uint64_t>& words = request.finish(0x300000001);
    OstrelU64JsonRequestReader reader(words.data(), words.size());
    reader.setErrorResponse(code, "failed", dataJson);
    const std::vector<uint64_t>& response = reader.finishResponse();
    request.setResponse(response.data(), response.size());
    return request;
}

TEST(OstrelErrors, AnErrorAnswerNamesItsCall) {
    const OstrelPendingRequest request = answered(false, E_unknown_resource_id, "{name:'rscId'}");
    OstrelErrorExceptionRequest error(request, "client.tool", "component.cpu");
    EXPECT_EQ(error.getCall(), "client.tool->component.cpu.resource_read(instId:5, rscId:12 /*0xcu*/)");
    EXPECT_EQ(error.toString(), "E_unknown_resource_id: failed (data={name:\"rscId\"}) (call=client.tool->"
                                "component.cpu.resource_read(instId:5, rscId:12 /*0xcu*/))");
    EXPECT_STREQ(error.getClassName(), "OstrelErrorExceptionRequest");

    const OstrelPendingRequest notification = answered(true, E_io_error, "");
    EXPECT_EQ(OstrelErrorExceptionRequest(notification, "a", "b").getCall(), "Notification:a->b.resource_read(instId:5)");
}

TEST(OstrelErrors, RequestsStartedOrResumedInTheirBuffers) {
    OstrelPendingRequest request;
    request.startRequest("resource_getListOfResourceGroups", 4);
    const std::vector<uint64_t>& words = request.finish(7);
    EXPECT_EQ(words[0] >> 56, 0xE0u);
    EXPECT_EQ(words[1], 7u);

    OstrelU64JsonWriter buffer;
    { OstrelU64JsonRequestWriter first(buffer, "m", 5); }
    {
        auto resumed = OstrelU64JsonRequestWriter::resume(&buffer);
        ASSERT_TRUE(resumed->attached());
        resumed->params().writeMember(makeU64JsonKey("x"), uint64_t(1));
    }
    OstrelU64JsonRequestReader reader(buffer.words().data(), buffer.size());
    EXPECT_TRUE(reader.isNotification());
    uint64_t x = 0;
    reader.params().readMember(makeU64JsonKey("x"), x);
    EXPECT_EQ(x, 1u);
    OstrelU64JsonWriter empty;
    EXPECT_FALSE(OstrelU64JsonRequestWriter::resume(&empty)->attached());
    EXPECT_FALSE(OstrelU64JsonRequestWriter::resume(nullptr)->attached());
    EXPECT_EQ(getMessageId(buffer.words().data(), buffer.size()), 0u);
    EXPECT_THROW(getMessageId(&x, 1), OstrelErrorException);
}

} // namespace
