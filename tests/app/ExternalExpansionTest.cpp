#include "ExternalFixture.h"

#include "testsupport/QtPrinters.h"

namespace {

class ExternalExpansionTest : public ExternalFixture
{
protected:
    void SetUp() override
    {
        ExternalFixture::SetUp();
        createExternal({});
    }

    QString evaluated(const QString &content, const QStringList &arguments = {}, bool reads = false,
        ContentType type = ContentType::PlainText)
    {
        Snippet snippet = SnippetFixtures::snippet(QStringLiteral(";x"), content);
        snippet.contentType = type;
        return runTask(expansion->evaluate(snippet, arguments, reads));
    }
};

struct ScriptCase
{
    const char *name;
    QString body;
    QString script;
};

class ScriptReturnTest : public ExternalExpansionTest, public ::testing::WithParamInterface<ScriptCase>
{ };

// The script's own output, echoed by the fake service, is the text.
TEST_P(ScriptReturnTest, RunsAReturningBodyAsAFunction)
{
    EXPECT_EQ(
        evaluated(GetParam().body, {QStringLiteral("ignored")}, false, ContentType::JavaScript), GetParam().script);
    ASSERT_EQ(scripts.requests().size(), 1);
    EXPECT_EQ(scripts.requests().first().script, GetParam().script);
}

INSTANTIATE_TEST_SUITE_P(Bodies, ScriptReturnTest,
    ::testing::Values(ScriptCase {"Return", "return 1 + 1", "(function() {\nreturn 1 + 1\n})()"},
        ScriptCase {"TrailingLineComment", "return 1 // done", "(function() {\nreturn 1 // done\n})()"},
        ScriptCase {"Expression", "1 + 1", "1 + 1"},
        ScriptCase {"WordContainingReturn", "var returnValue = 2; returnValue", "var returnValue = 2; returnValue"},
        ScriptCase {"MacrosStayAsWritten", "'{{date}}'", "'{{date}}'"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExternalExpansionTest, AFailedScriptGivesItsErrorAsText)
{
    scripts.setHandler([](const ScriptServiceRequest &) -> FakeScriptService::Outcome {
        return ScriptServiceReply {{}, 0, QStringLiteral("boom")};
    });
    EXPECT_EQ(evaluated(QStringLiteral("x"), {}, false, ContentType::JavaScript), QStringLiteral("[JS Error: JavaScript error: boom]"));
}

struct FillInCase
{
    const char *name;
    QString content;
    QStringList arguments;
    QString text;
};

class ExternalFillInTest : public ExternalExpansionTest, public ::testing::WithParamInterface<FillInCase>
{ };

TEST_P(ExternalFillInTest, ArgumentsAndDefaultsFillTheFieldsWithoutAPanel)
{
    EXPECT_EQ(evaluated(GetParam().content, GetParam().arguments), GetParam().text);
    EXPECT_FALSE(engine->fillInViewModel().isPresented());
}

INSTANTIATE_TEST_SUITE_P(Fields, ExternalFillInTest,
    ::testing::Values(FillInCase {"Argument", "Hi {{input:Name}}", {"Ann"}, "Hi Ann"},
        FillInCase {"NoArgumentNoDefault", "Hi {{input:Name}}", {}, "Hi "},
        FillInCase {"Default", "Hi {{input:Name:Bob}}", {}, "Hi Bob"},
        FillInCase {"EmptyArgumentKeepsDefault", "Hi {{input:Name:Bob}}", {""}, "Hi Bob"},
        FillInCase {"InOrder", "{{input:A}}-{{input:B}}", {"1", "2", "3"}, "1-2"},
        FillInCase {"KeysAndCaretAreInert", "a{{key:tab}}b{{cursor}}c", {}, "abc"},
        FillInCase {"ArgumentsIgnoredWithoutFields", "plain", {"x"}, "plain"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExternalExpansionTest, ReadsClipboardAndSelectionOnlyWhenAllowed)
{
    provider.selection = QStringLiteral("chosen");
    EXPECT_EQ(evaluated(QStringLiteral("Copied: {{clipboard}}|{{selected}}")), QStringLiteral("Copied: |"));
    EXPECT_EQ(provider.elementReadCount, 0) << "a link never reads the selection";
    EXPECT_EQ(evaluated(QStringLiteral("Copied: {{clipboard}}|{{selected}}"), {}, true),
        QStringLiteral("Copied: mine|chosen"));
}

enum class Focus { TextField, PasswordField, Unreadable };

struct DeliveryCase
{
    const char *name;
    bool granted;
    Focus focus;
    bool expandInPasswordFields;
    QString events;
    QStringList historyCalls;
};

class DeliveryTest : public ExternalExpansionTest, public ::testing::WithParamInterface<DeliveryCase>
{ };

TEST_P(DeliveryTest, PastesCopiesOrLeavesAlone)
{
    if (GetParam().expandInPasswordFields)
        changeSettings([](AppSettings &s) { s.expandInPasswordFields = true; });
    switch (GetParam().focus) {
    case Focus::TextField:
        provider.focus(FakeAccessibilityProvider::textField(1, editorProcess));
        break;
    case Focus::PasswordField:
        provider.focus(FakeAccessibilityProvider::passwordField(2, editorProcess));
        break;
    case Focus::Unreadable:
        provider.focus(std::nullopt);
        break;
    }
    provider.setTrustedAndNotify(GetParam().granted);
    ASSERT_EQ(accessibility->isAccessibilityEnabled(), GetParam().granted);
    log.clear();
    runTask(expansion->deliver(QStringLiteral("Hello")));
    EXPECT_EQ(log.line(), GetParam().events);
    EXPECT_EQ(history.calls, GetParam().historyCalls);
}

const QString pasted = QStringLiteral("write \"Hello\" · ^V · restore \"mine\"");
const QStringList paused {"suspend", "resume Hello"};

INSTANTIATE_TEST_SUITE_P(Focus, DeliveryTest,
    ::testing::Values(
        DeliveryCase {"TextField", true, Focus::TextField, false, pasted, paused},
        DeliveryCase {"NoGrantCopies", false, Focus::TextField, false,
            "write \"Hello\"", {}},
        DeliveryCase {"UnreadableFocus", true, Focus::Unreadable, false, "", {}},
        DeliveryCase {"PasswordField", true, Focus::PasswordField, false, "", {}},
        DeliveryCase {"PasswordFieldAllowed", true, Focus::PasswordField, true,
            pasted, paused},
        DeliveryCase {"UnreadableButAllowed", true, Focus::Unreadable, true, pasted, paused}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExternalExpansionTest, LoadedStoreWaitsForTheLibrary)
{
    // A second store over the same files starts loading at creation.
    SnippetStore loading(
        SnippetStore::Collaborators {.files = stack->files, .index = *stack->cache, .versions = *stack->versions});
    EXPECT_FALSE(loading.isHydrated());
    SnippetStore *loaded = runTask(expansion->loadedStore(&loading));
    EXPECT_EQ(loaded, &loading);
    EXPECT_TRUE(loading.isHydrated());
}

} // namespace
