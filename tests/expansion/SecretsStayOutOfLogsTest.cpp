// The components that handle the user's text, run at the most verbose logging
// level with recognisable values passing through them: a clipboard text, a
// password typed into a password field, an AI answer, a fill-in answer and a
// secret-store value. None of them may appear in any log line.

#include "expansion/AccessibilityService.h"
#include "expansion/KeyboardMonitor.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeKeyEventTap.h"
#include "platform/fake/FakeSecretStore.h"
#include "storage/KeychainHelper.h"
#include "storage/PersistenceService.h"
#include "testsupport/FakeMacroEnvironment.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/RunTask.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

namespace {

const QString clipboardMarker = QStringLiteral("clipboard-7f3a9c");
const QString passwordMarker = QStringLiteral("password-e81b42");
const QString aiAnswerMarker = QStringLiteral("ai-answer-5d0c17");
const QString fillInMarker = QStringLiteral("fill-in-c94e06");
const QByteArray secretMarker = QByteArrayLiteral("secret-store-2b6f88");

class SecretsStayOutOfLogsTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    }

    void TearDown() override
    {
        QLoggingCategory::setFilterRules({});
        IsolatedDataTest::TearDown();
    }

    void expectNoMarkerIn(const LogCapture &log)
    {
        const QString all = log.lines().join(u'\n');
        for (const QString &marker :
            {clipboardMarker, passwordMarker, aiAnswerMarker, fillInMarker, QString::fromLatin1(secretMarker)})
            EXPECT_FALSE(all.contains(marker)) << marker.toStdString() << " was logged:\n" << all.toStdString();
    }
};

TEST_F(SecretsStayOutOfLogsTest, MacroEvaluation)
{
    FakeMacroEnvironment environment;
    environment.clipboard = clipboardMarker;
    environment.onDevice.setReply(aiAnswerMarker);
    environment.scripts.setHandler([](const ScriptServiceRequest &request) -> FakeScriptService::Outcome {
        return ScriptServiceFailure {ScriptServiceFailure::Kind::Interrupted, request.clipboardContents};
    });
    MacroEvaluator evaluator(environment.services());
    const QString content = QStringLiteral("{{clipboard}} {{ai:say it}} {{input:answer}} {{js:getClipboard()}} "
                                           "{{if:answer == \"x\"}}y{{/if}} {{ai:{{answer}} and {{clipboard}}}}");
    EvaluationContext answered;
    answered.fillInValues = QHash<QString, QString> {{QStringLiteral("answer"), fillInMarker}};

    const LogCapture log;
    runTask(evaluator.evaluate(content));
    const MacroEvaluationResult result = runTask(evaluator.evaluate(content, answered));

    EXPECT_TRUE(result.expandedContent.contains(aiAnswerMarker)) << "the values did pass through";
    expectNoMarkerIn(log);
}

TEST_F(SecretsStayOutOfLogsTest, TypingIntoAPasswordField)
{
    FakeAccessibilityProvider provider;
    provider.trusted = true;
    AccessibilityService accessibility(provider);
    provider.focus(FakeAccessibilityProvider::passwordField());
    FakeKeyEventTapFactory taps;
    KeyboardMonitor monitor(accessibility, taps.function());
    QString typed;
    monitor.setOnKeyPress([&typed](const QString &text) { typed += text; });

    const LogCapture log;
    monitor.startMonitoring();
    ASSERT_TRUE(taps.lastTap);
    for (const QChar character : passwordMarker)
        taps.lastTap->pressKey(0, QString(character));

    EXPECT_EQ(typed, passwordMarker) << "the keys did pass through";
    expectNoMarkerIn(log);
}

TEST_F(SecretsStayOutOfLogsTest, SecretStoreAndLibraryFiles)
{
    FakeSecretStore secrets;
    KeychainHelper keychain(secrets);
    const QByteArray malformed = "[{\"abbreviation\": \";x\", \"content\": \"" + clipboardMarker.toUtf8()
        + "\"}, {\"id\": 5, \"content\": \"" + clipboardMarker.toUtf8() + "\"}]";
    const QByteArray broken = "[{\"content\": \"" + clipboardMarker.toUtf8() + "\x01\"";

    const LogCapture log;
    ASSERT_FALSE(keychain.save(QStringLiteral("key"), secretMarker));
    EXPECT_EQ(std::get<QByteArray>(keychain.read(QStringLiteral("key"))), secretMarker);
    secrets.setWriteSubstitute(QByteArrayLiteral("other"));
    EXPECT_TRUE(keychain.save(QStringLiteral("key"), secretMarker));
    PersistenceService::loadSnippets(malformed);
    writeFile(dataPath(QStringLiteral("snippets.json")), broken);
    PersistenceService persistence;
    EXPECT_TRUE(persistence.load(LibraryFile::Snippets, PersistenceService::loadSnippets).error);

    expectNoMarkerIn(log);
}

} // namespace
