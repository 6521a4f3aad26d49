#include "jsrunner/ScriptMessages.h"
#include "scriptprotocol/JSRunnerProtocol.h"

#include <gtest/gtest.h>

namespace {

struct RefusedCase
{
    const char *name;
    QByteArray json;
};

class ScriptMessagesRefusalTest : public ::testing::TestWithParam<RefusedCase>
{ };

TEST_P(ScriptMessagesRefusalTest, RefusesAnythingButOneWellFormedRequest)
{
    EXPECT_FALSE(ScriptMessages::parseRequest(GetParam().json).has_value());
}

INSTANTIATE_TEST_SUITE_P(Requests, ScriptMessagesRefusalTest,
    ::testing::Values(RefusedCase {"NotJson", "{\"script\": "}, RefusedCase {"NotAnObject", "[1]"},
        RefusedCase {"InvalidUtf8", "{\"script\":\"\xff\",\"context\":{},\"clipboardContents\":\"\"}"},
        RefusedCase {"MissingScript", R"({"context":{},"clipboardContents":""})"},
        RefusedCase {"MissingClipboard", R"({"script":"1","context":{}})"},
        RefusedCase {"ScriptNotText", R"({"script":1,"context":{},"clipboardContents":""})"},
        RefusedCase {"ContextNotAnObject", R"({"script":"1","context":[],"clipboardContents":""})"},
        RefusedCase {"UntaggedObject", R"({"script":"1","context":{"a":{"x":1}},"clipboardContents":""})"},
        RefusedCase {
            "WrapperWithTwoMembers", R"({"script":"1","context":{"a":{"map":{},"date":1}},"clipboardContents":""})"},
        RefusedCase {"DateNotANumber", R"({"script":"1","context":{"a":{"date":"today"}},"clipboardContents":""})"},
        RefusedCase {"BadValueDeepInside",
            R"({"script":"1","context":{"a":[{"map":{"b":[{"x":1}]}}]},"clipboardContents":""})"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ScriptMessagesTest, ReadsAWellFormedRequest)
{
    const auto request = ScriptMessages::parseRequest(
        R"({"script":"name","context":{"name":"Ada","d":{"date":0},"m":{"map":{"l":[1,null,true]}}},"clipboardContents":"c"})");
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->script, QStringLiteral("name"));
    EXPECT_EQ(request->clipboardContents, QStringLiteral("c"));
    EXPECT_EQ(request->context.size(), 3u);
}

TEST(ScriptMessagesTest, RefusesNestingBeyondTheLimitBeforeWalkingIt)
{
    const auto nested = [](int depth) {
        return R"({"script":"1","clipboardContents":"","context":{"a":)" + QByteArray(depth, '[')
            + QByteArray(depth, ']') + "}}";
    };
    EXPECT_TRUE(ScriptMessages::parseRequest(nested(100)).has_value());
    EXPECT_FALSE(ScriptMessages::parseRequest(nested(100000)).has_value());
}

TEST(ScriptMessagesTest, RefusesARequestOverTheSizeLimit)
{
    const QByteArray padding(JSRunnerProtocol::maxMessageBytes, 'x');
    EXPECT_FALSE(ScriptMessages::parseRequest(R"({"script":")" + padding + R"(","context":{},"clipboardContents":""})")
                     .has_value());
}

TEST(ScriptMessagesTest, LeavesTheErrorOutOfASuccessfulReply)
{
    EXPECT_EQ(ScriptMessages::encodeReply({QStringLiteral("3"), 0.5}), R"({"executionTime":0.5,"result":"3"})");
    EXPECT_EQ(ScriptMessages::encodeReply({QString(), 0.25, QStringLiteral("Error: x")}),
        R"({"error":"Error: x","executionTime":0.25,"result":""})");
}

TEST(ScriptMessagesTest, ReplacesAReplyOverTheSizeLimitByAnError)
{
    // Fewer characters than the limit has bytes, but more bytes as UTF-8.
    const QString twoByteCharacters(JSRunnerProtocol::maxMessageBytes / 2 + 1, u'é');
    const QByteArray tooLarge = ScriptMessages::encodeReply({twoByteCharacters, 0.5});
    EXPECT_LE(tooLarge.size(), JSRunnerProtocol::maxMessageBytes);
    EXPECT_EQ(tooLarge,
        R"x({"error":"The script's result is too large to return (more than 16 MiB as text)","executionTime":0.5,"result":""})x");

    const QString fitting(JSRunnerProtocol::maxMessageBytes / 2 - 64, u'é');
    EXPECT_TRUE(ScriptMessages::encodeReply({fitting, 0.5}).contains(fitting.toUtf8()));
}

} // namespace
