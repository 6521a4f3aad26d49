#include "StubHttpServer.h"
#include "testsupport/RunTask.h"
#include "testsupport/TestTimeScale.h"

#include "platform/fake/FakeOnDeviceModel.h"
#include "providers/AIService.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

AIResult ask(AIService &service, const QString &endpoint, const QString &model = QStringLiteral("m"))
{
    return runTask(service.generateWithOllama(u"Say hi"_qs, u"Be brief"_qs, endpoint, model));
}

class OllamaClientTest : public ::testing::Test
{
protected:
    FakeOnDeviceModel onDevice;
    AIService service {onDevice, AIServiceLimits {1s, 2s, 2s}};
    StubHttpServer server;
};

TEST_F(OllamaClientTest, PostsTheGenerateRequestAndTrimsTheAnswer)
{
    server.respond(200, R"({"response":"  Hello there \n","done":true})");
    const AIResult result = ask(service, server.endpoint(), u"   "_qs);

    ASSERT_TRUE(result.succeeded()) << result.error().description().toStdString();
    EXPECT_EQ(result.text(), "Hello there");
    ASSERT_EQ(server.requests().size(), 1);
    const StubHttpServer::Request &request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/generate");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    // A blank model falls back to the server's usual default.
    EXPECT_EQ(request.body, R"({"model":"llama3.2","prompt":"Say hi","system":"Be brief","stream":false})");
}

TEST_F(OllamaClientTest, AppendsTheApiPathWithoutDoublingTheSlash)
{
    server.respond(200, R"({"response":"ok"})");
    ASSERT_TRUE(ask(service, server.endpoint(u"127.0.0.1"_qs, u"/ollama/"_qs)).succeeded());
    ASSERT_TRUE(ask(service, server.endpoint(u"127.0.0.1"_qs, u"/ollama"_qs)).succeeded());
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].target, "/ollama/api/generate");
    EXPECT_EQ(server.requests()[1].target, "/ollama/api/generate");
}

TEST_F(OllamaClientTest, LocalhostIsPinnedToTheLoopbackAddress)
{
    server.respond(200, R"({"response":"ok"})");
    const AIResult result = ask(service, server.endpoint(u"LocalHost"_qs));
    ASSERT_TRUE(result.succeeded()) << result.error().description().toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().headers.value("host"), "localhost:" + QByteArray::number(server.port()));
}

TEST_F(OllamaClientTest, LocalhostReachesAServerListeningOnlyOnIpv6)
{
    StubHttpServer ipv6Only {QHostAddress::LocalHostIPv6};
    if (ipv6Only.port() == 0)
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    ipv6Only.respond(200, R"({"response":"ok"})");
    const AIResult result = ask(service, u"http://localhost:%1"_qs.arg(ipv6Only.port()));
    ASSERT_TRUE(result.succeeded()) << result.error().description().toStdString();
    ASSERT_EQ(ipv6Only.requests().size(), 1);
    EXPECT_EQ(ipv6Only.requests().first().headers.value("host"), "localhost:" + QByteArray::number(ipv6Only.port()));
}

struct AnswerCase
{
    const char *name;
    int status;
    QByteArray body;
    QString description;
};

class OllamaAnswers : public OllamaClientTest, public ::testing::WithParamInterface<AnswerCase>
{ };

TEST_P(OllamaAnswers, BecomeTheUsersError)
{
    server.respond(GetParam().status, GetParam().body);
    const AIResult result = ask(service, server.endpoint());
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error().description(), GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(Server, OllamaAnswers,
    ::testing::Values(AnswerCase {"ServerErrorWithoutBody", 500, "", "Ollama HTTP 500: "},
        AnswerCase {"NotFoundWithBody", 404, " not found\n", "Ollama HTTP 404: not found"},
        AnswerCase {"BodyNotUtf8", 500, "\xff\xfe", "Ollama HTTP 500: HTTP error"},
        AnswerCase {"ErrorInSuccessfulAnswer", 200, R"({"error":"model 'x' not found"})",
            "Ollama HTTP 400: model 'x' not found"},
        AnswerCase {"BlankAnswer", 200, R"({"response":" \n\t "})", "AI model returned an empty response"},
        AnswerCase {"MissingAnswer", 200, R"({"done":true})", "AI model returned an empty response"},
        AnswerCase {"EmptyErrorIgnored", 200, R"({"error":"","response":""})", "AI model returned an empty response"},
        AnswerCase {"NotJson", 200, "<html>", "Local Ollama unavailable (Invalid JSON response from Ollama)"},
        AnswerCase {"JsonNotAnObject", 200, "[1]", "Local Ollama unavailable (Invalid JSON response from Ollama)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OllamaClientTest, RedirectIsNotFollowed)
{
    StubHttpServer elsewhere;
    elsewhere.respond(200, R"({"response":"leaked"})");
    server.respond(307, "", "Location: " + elsewhere.endpoint(u"127.0.0.1"_qs, u"/api/generate"_qs).toUtf8() + "\r\n");

    const AIResult result = ask(service, server.endpoint());

    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error(), AIServiceError::ollamaHTTPError(307, {}));
    EXPECT_EQ(elsewhere.connectionCount(), 0);
}

TEST_F(OllamaClientTest, SilentServerTimesOut)
{
    // Long enough that the request reaches the server on a busy machine.
    AIService impatient {onDevice, AIServiceLimits {1s, scaledCeiling(1s), scaledCeiling(2s)}};
    server.stayQuiet();
    const AIResult result = ask(impatient, server.endpoint());
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error().kind(), AIServiceError::Kind::OllamaConnectionFailed);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(OllamaClientTest, NoServerListeningIsAConnectionFailure)
{
    QString endpoint;
    {
        StubHttpServer closed;
        endpoint = closed.endpoint();
    }
    const AIResult result = ask(service, endpoint);
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error().kind(), AIServiceError::Kind::OllamaConnectionFailed);
    EXPECT_TRUE(result.error().description().startsWith("Local Ollama unavailable ("));
}

struct RefusedCase
{
    const char *name;
    QString endpoint; // "%1" stands for the listening port
    QString description;
};

class RefusedEndpoints : public ::testing::TestWithParam<RefusedCase>
{ };

// The guard decides before the request exists: the call completes without
// ever returning to the event loop, and nothing reaches a listening server
// even where the address would route to this machine.
TEST_P(RefusedEndpoints, FailBeforeAnyConnection)
{
    FakeOnDeviceModel onDevice;
    AIService service {onDevice};
    StubHttpServer anyAddress {QHostAddress::AnyIPv4};
    QCoro::Task<AIResult> call
        = service.generateWithOllama(u"p"_qs, u"s"_qs, GetParam().endpoint.arg(anyAddress.port()), u"m"_qs);

    ASSERT_TRUE(call.isReady());
    const AIResult result = runTask(std::move(call));
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error().description(), GetParam().description.arg(anyAddress.port()));
    EXPECT_EQ(anyAddress.connectionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Guard, RefusedEndpoints,
    ::testing::Values(
        RefusedCase {"RemoteHost", "http://example.com:%1",
            "Privacy guard rejected non-local Ollama host 'example.com' (only 127.0.0.1 / localhost allowed)"},
        RefusedCase {"HostAsWritten", "http://me@Example.COM:%1/api",
            "Privacy guard rejected non-local Ollama host 'Example.COM' (only 127.0.0.1 / localhost allowed)"},
        RefusedCase {"OtherLoopbackAddress", "http://127.0.0.2:%1",
            "Privacy guard rejected non-local Ollama host '127.0.0.2' (only 127.0.0.1 / localhost allowed)"},
        RefusedCase {"FtpScheme", "ftp://127.0.0.1:%1",
            "Privacy guard rejected non-local Ollama host '127.0.0.1' (only 127.0.0.1 / localhost allowed)"},
        RefusedCase {"UserInfoHidingTheHost", "http://127.0.0.1@192.168.0.1:%1",
            "Privacy guard rejected non-local Ollama host '192.168.0.1' (only 127.0.0.1 / localhost allowed)"},
        RefusedCase {"NoScheme", "localhost:%1", "Invalid Ollama endpoint URL 'localhost:%1'"},
        RefusedCase {"Empty", "  ", "Invalid Ollama endpoint URL ''"}),
    [](const auto &info) { return std::string(info.param.name); });

struct GuardCase
{
    const char *name;
    QString endpoint;
    bool isLocal;
};

class PrivacyGuard : public ::testing::TestWithParam<GuardCase>
{ };

TEST_P(PrivacyGuard, AcceptsOnlyLoopbackWebEndpoints)
{
    EXPECT_EQ(AIService::isLocalEndpoint(GetParam().endpoint), GetParam().isLocal);
}

INSTANTIATE_TEST_SUITE_P(Endpoints, PrivacyGuard,
    ::testing::Values(GuardCase {"Default", "http://127.0.0.1:11434", true},
        GuardCase {"Capitals", " HTTP://LOCALHOST:11434/ \n", true},
        GuardCase {"Ipv6InBrackets", "https://[::1]", true},
        GuardCase {"WithPathAndUser", "http://me@localhost/x/y", true},
        GuardCase {"OtherLoopback", "http://127.0.0.2", false}, GuardCase {"Remote", "http://10.0.0.1", false},
        GuardCase {"LookalikeName", "http://localhost.example.com", false},
        GuardCase {"TrailingDot", "http://localhost.", false}, GuardCase {"NoHost", "localhost:11434", false},
        GuardCase {"FileScheme", "file://localhost/etc", false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
