#include "StubHttpServer.h"
#include "testsupport/RunTask.h"

#include "platform/fake/FakeOnDeviceModel.h"
#include "platform/linux/LinuxOnDeviceModel.h"
#include "providers/AIService.h"
#include "testsupport/EventLoopWait.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class AIServiceTest : public ::testing::Test
{
protected:
    AIResult generate(AIProvider provider)
    {
        // Named: GCC 12 mishandles braced temporaries as coroutine arguments.
        AIRequest request {u"Hi"_qs, u"Sys"_qs, server.endpoint(), {}};
        return runTask(service.generate(provider, std::move(request)));
    }

    FakeOnDeviceModel onDevice;
    AIService service {onDevice, AIServiceLimits {50ms, 2s, 2s}};
    StubHttpServer server;
};

TEST_F(AIServiceTest, DisabledAsksNobody)
{
    const AIResult result = generate(AIProvider::Disabled);
    EXPECT_EQ(result, AIResult(AIServiceError::providerDisabled()));
    EXPECT_TRUE(onDevice.requests().isEmpty());
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(AIServiceTest, OnDeviceAnswerIsTrimmedAndTheServerNotAsked)
{
    onDevice.setReply(u"  from device \n"_qs);
    EXPECT_EQ(generate(AIProvider::AppleIntelligenceWithOllamaFallback), AIResult(u"from device"_qs));
    ASSERT_EQ(onDevice.requests().size(), 1);
    EXPECT_EQ(onDevice.requests().first().instructions, "Sys");
    EXPECT_EQ(onDevice.requests().first().prompt, "Hi");
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(AIServiceTest, WithoutASystemModelTheOnDeviceChoicesAreServedByTheLocalServer)
{
    onDevice.setUnavailabilityReason(u"model not ready"_qs);
    server.respond(200, R"({"response":"served"})");
    for (AIProvider provider : {AIProvider::AppleIntelligence, AIProvider::AppleIntelligenceWithOllamaFallback})
        EXPECT_EQ(generate(provider), AIResult(u"served"_qs));
    EXPECT_TRUE(onDevice.requests().isEmpty());
    EXPECT_EQ(server.connectionCount(), 2);
    EXPECT_EQ(generate(AIProvider::Disabled), AIResult(AIServiceError::providerDisabled()));
}

TEST_F(AIServiceTest, OnDeviceFailures)
{
    onDevice.setReply(OnDeviceModel::Failure {u"guardrail"_qs});
    EXPECT_EQ(
        generate(AIProvider::AppleIntelligence).error().description(), "Apple Intelligence unavailable (guardrail)");

    onDevice.setReply(u" "_qs);
    EXPECT_EQ(generate(AIProvider::AppleIntelligence).error(), AIServiceError::emptyResponse());
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(AIServiceTest, SlowOnDeviceGenerationTimesOutAndItsLateAnswerIsDropped)
{
    onDevice.setHeld(true);
    onDevice.setReply(u"late"_qs);
    const AIResult result = generate(AIProvider::AppleIntelligence);
    EXPECT_EQ(result.error().description(), "Apple Intelligence did not respond within 20 seconds");

    onDevice.release();
    EXPECT_TRUE(waitUntil([this] { return onDevice.completedCount() == 1; }));
}

TEST_F(AIServiceTest, FallbackAsksTheServerAfterAnOnDeviceTimeOut)
{
    onDevice.setHeld(true);
    server.respond(200, R"({"response":"from server"})");
    EXPECT_EQ(generate(AIProvider::AppleIntelligenceWithOllamaFallback), AIResult(u"from server"_qs));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().body.contains(R"("prompt":"Hi","system":"Sys")"));

    // The abandoned generation still ends, so nothing is left waiting.
    onDevice.release();
    EXPECT_TRUE(waitUntil([this] { return onDevice.completedCount() == 1; }));
}

TEST_F(AIServiceTest, FallbackJoinsBothFailures)
{
    onDevice.setReply(OnDeviceModel::Failure {u"off"_qs});
    server.respond(500, "boom");
    EXPECT_EQ(generate(AIProvider::AppleIntelligenceWithOllamaFallback).error().description(),
        "Apple Intelligence unavailable (off). Ollama fallback also failed: Ollama HTTP 500: boom");
}

TEST_F(AIServiceTest, OllamaProviderSkipsTheOnDeviceModel)
{
    server.respond(200, R"({"response":"served"})");
    EXPECT_EQ(generate(AIProvider::Ollama), AIResult(u"served"_qs));
    EXPECT_TRUE(onDevice.requests().isEmpty());
}

TEST(LinuxOnDeviceModelTest, DefaultProviderFallsBackToTheLocalServer)
{
    LinuxOnDeviceModel linuxModel;
    AIService service {linuxModel};
    StubHttpServer server;
    server.respond(200, R"({"response":"served"})");
    AIRequest request {u"Hi"_qs, u"Sys"_qs, server.endpoint(), {}};
    const AIResult result
        = runTask(service.generate(AIProvider::AppleIntelligenceWithOllamaFallback, std::move(request)));
    EXPECT_EQ(result, AIResult(u"served"_qs));
}

struct ProviderWordCase
{
    const char *name;
    std::optional<QString> word;
    std::optional<AIProvider> provider;
};

class ProviderWords : public ::testing::TestWithParam<ProviderWordCase>
{ };

TEST_P(ProviderWords, NameAProvider)
{
    const std::optional<QString> &word = GetParam().word;
    EXPECT_EQ(AIService::parseProviderOverride(word ? QStringView(*word) : QStringView()), GetParam().provider);
}

INSTANTIATE_TEST_SUITE_P(Macro, ProviderWords,
    ::testing::Values(ProviderWordCase {"Absent", std::nullopt, std::nullopt},
        ProviderWordCase {"Blank", u" \n"_qs, std::nullopt},
        ProviderWordCase {"AppleAnyCase", u" Apple-Intelligence "_qs, AIProvider::AppleIntelligence},
        ProviderWordCase {"OnDevice", u"on-device"_qs, AIProvider::AppleIntelligence},
        ProviderWordCase {"Local", u"LOCAL"_qs, AIProvider::Ollama},
        ProviderWordCase {"Fallback", u"fallback"_qs, AIProvider::AppleIntelligenceWithOllamaFallback},
        ProviderWordCase {"Off", u"Off"_qs, AIProvider::Disabled},
        ProviderWordCase {
            "RawValue", u"appleIntelligenceWithOllamaFallback"_qs, AIProvider::AppleIntelligenceWithOllamaFallback},
        ProviderWordCase {"RawValueInCapitals", u"APPLEINTELLIGENCEWITHOLLAMAFALLBACK"_qs, std::nullopt},
        ProviderWordCase {"Unknown", u"gpt"_qs, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AIServiceErrorTest, DescriptionsAreTheUsersSentences)
{
    EXPECT_EQ(AIServiceError::invalidEndpointURL({}).description(), "Invalid Ollama endpoint URL ''");
    EXPECT_EQ(AIServiceError::ollamaHTTPError(404, u"not found"_qs).description(), "Ollama HTTP 404: not found");
    EXPECT_EQ(
        AIServiceError::ollamaConnectionFailed(u"refused"_qs).description(), "Local Ollama unavailable (refused)");
    EXPECT_EQ(AIServiceError::fallbackFailed(u"a"_qs, u"b"_qs).description(), "a. Ollama fallback also failed: b");
    EXPECT_EQ(AIServiceError::emptyPrompt().description(), "Empty AI prompt");
    EXPECT_EQ(AIServiceError::providerDisabled().description(), "AI macro is disabled in Preferences");
    EXPECT_NE(AIServiceError::ollamaHTTPError(404, u"x"_qs), AIServiceError::ollamaHTTPError(500, u"x"_qs));
}

} // namespace
