#include "testsupport/QtPrinters.h"
#include "expansion/FillInViewModel.h"
#include "macros/EvaluatorFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Opens requests the way the engine does: the fields, macros and context of
// a real first evaluation.
class FillInViewModelTest : public EvaluatorFixture
{
protected:
    FillInViewModelTest()
    {
        snippets.add(u";self"_qs, u"self({{snippet:;self}})"_qs);
        snippets.add(u";img"_qs, u"picture"_qs, ContentType::Image);
        snippets.add(u";sig"_qs, u"{{input:Name}} on {{date:yyyy}} {{optional:PS}}P.S.{{/optional}}"_qs);
        for (int level = 0; level < 11; ++level)
            snippets.add(
                u";d"_qs + QString::number(level), u"<{{snippet:;d"_qs + QString::number(level + 1) + u"}}>"_qs);
    }

    EvaluationContext context()
    {
        EvaluationContext context = withStore();
        context.capturedClipboard = u"clip"_qs;
        context.capturedSelectedText = u"sel"_qs;
        return context;
    }

    MacroEvaluationResult present(const QString &content, std::optional<EvaluationContext> withContext)
    {
        MacroEvaluationResult first = evaluate(content, withContext);
        model.presentFields(
            first.fillInFields, content, first.parsedMacros, withContext,
            [this] { log << (model.isPresented() ? u"cancelled, open"_qs : u"cancelled, idle"_qs); },
            [this](const QString &finalText, const QHash<QString, QString> &values) {
                submitted = values;
                log << u"completed "_qs + finalText
                        + (model.fields().isEmpty() || model.isPresented() ? u", lost state"_qs : u""_qs);
            });
        return first;
    }

    MacroEvaluationResult present(const QString &content) { return present(content, context()); }

    FillInFieldViewModel *field(const QString &name)
    {
        for (FillInFieldViewModel *field : model.fields()) {
            if (field->name() == name)
                return field;
        }
        ADD_FAILURE() << "no field " << name.toStdString();
        static FillInFieldViewModel none(FillInField {});
        return &none;
    }

    FillInViewModel model;
    QStringList log;
    QHash<QString, QString> submitted;
};

TEST_F(FillInViewModelTest, SharedValueKeysMakeOneFieldWithLinkedIds)
{
    const MacroEvaluationResult first = present(u"{{input:Name}}, {{select:a,b}} and {{input:Name:Bo}}"_qs);
    ASSERT_EQ(first.fillInFields.size(), 3);

    ASSERT_EQ(model.fields().size(), 2);
    FillInFieldViewModel *name = model.fields()[0];
    EXPECT_EQ(name->valueKey(), u"Name"_qs);
    EXPECT_EQ(name->value(), u""_qs) << "the first field's default";
    EXPECT_EQ(name->id(), first.fillInFields[0].id);
    EXPECT_EQ(name->linkedFieldIds(), QList<QUuid> {first.fillInFields[2].id});
    EXPECT_TRUE(model.fields()[1]->linkedFieldIds().isEmpty());

    name->setValue(u"Ann"_qs);
    EXPECT_EQ(model.previewText(), u"Ann, a and Ann"_qs);
    model.submit();
    EXPECT_EQ(log, QStringList {u"completed Ann, a and Ann"_qs});
    EXPECT_EQ(
        submitted, (QHash<QString, QString> {{u"Name"_qs, u"Ann"_qs}, {u"__verbatix_unnamed__/select1"_qs, u"a"_qs}}))
        << "one entry per field, by value key only";
}

struct CheckboxCase
{
    const char *value;
    const char *preview;
};

class Checkboxes : public FillInViewModelTest, public ::testing::WithParamInterface<CheckboxCase>
{ };

TEST_P(Checkboxes, ShowTheSectionOnlyForExactlyTrue)
{
    present(u"A{{optional:PS}}B{{/optional}}C"_qs);
    field(u"PS"_qs)->setValue(QString::fromUtf8(GetParam().value));
    EXPECT_EQ(model.previewText(), QString::fromUtf8(GetParam().preview));
    model.submit();
    EXPECT_EQ(log, QStringList {u"completed "_qs + QString::fromUtf8(GetParam().preview)});
}

INSTANTIATE_TEST_SUITE_P(Values, Checkboxes,
    ::testing::Values(CheckboxCase {"true", "ABC"}, CheckboxCase {"True", "AC"}, CheckboxCase {"1", "AC"},
        CheckboxCase {"", "AC"}, CheckboxCase {"false", "AC"}));

TEST_F(FillInViewModelTest, FieldValuesReachConditionsAndPromptsAndHideTheCapturedSelection)
{
    present(
        u"{{input:selected}}|{{if:selected == sel}}captured{{else}}typed{{/if}}|{{input:Topic}}{{ai:on $Topic}}"_qs);
    EXPECT_EQ(model.previewText(), u"|typed|[AI: on ]"_qs);
    field(u"selected"_qs)->setValue(u"sel"_qs);
    field(u"Topic"_qs)->setValue(u"cats"_qs);
    EXPECT_EQ(model.previewText(), u"sel|captured|cats[AI: on cats]"_qs);
}

TEST_F(FillInViewModelTest, WithoutAContextOtherMacrosShowTheirText)
{
    present(u"{{input:Name}} {{clipboard}} {{selection}} {{date}} {{snippet:;sig}}"_qs, std::nullopt);
    field(u"Name"_qs)->setValue(u"Ann"_qs);
    EXPECT_EQ(model.previewText(), u"Ann {{clipboard}} {{selection}} {{date}} {{snippet:;sig}}"_qs);
}

TEST_F(FillInViewModelTest, TheFinalTextAnswersOnlyFillInsWhileThePreviewShowsRenderedValues)
{
    const EvaluationContext shared = context();
    present(u"{{input:Name}} on {{date:yyyy}}{{cursor}}{{snippet:;img}}"_qs, shared);
    field(u"Name"_qs)->setValue(u"Ann"_qs);
    EXPECT_EQ(model.previewText(), u"Ann on 2026[Cannot nest image snippet]"_qs);
    model.submit();
    EXPECT_EQ(log, QStringList {u"completed Ann on {{date:yyyy}}{{cursor}}{{snippet:;img}}"_qs});
}

// The preview shows what the engine will insert: the second evaluation with
// the answers gives the same text.
struct PreviewCase
{
    const char *content;
    QHash<QString, QString> answers;
};

class PreviewMatchesSecondEvaluation : public FillInViewModelTest, public ::testing::WithParamInterface<PreviewCase>
{ };

TEST_P(PreviewMatchesSecondEvaluation, ForTheSameAnswers)
{
    const QString content = QString::fromUtf8(GetParam().content);
    EvaluationContext first = context();
    present(content, first);
    for (FillInFieldViewModel *field : model.fields())
        field->setValue(GetParam().answers.value(field->valueKey(), field->value()));
    const QString preview = model.previewText();
    model.submit();

    first.fillInValues = submitted;
    EXPECT_EQ(preview, evaluate(content, first).expandedContent);
}

INSTANTIATE_TEST_SUITE_P(Contents, PreviewMatchesSecondEvaluation,
    ::testing::Values(
        PreviewCase {"Dear {{input:Name}}, {{select:warm,formal}}{{optional:PS}} P.S.{{/optional}}",
            {{u"Name"_qs, u"Ann"_qs}, {u"__verbatix_unnamed__/select1"_qs, u"formal"_qs}, {u"PS"_qs, u"true"_qs}}},
        PreviewCase {"{{snippet:;sig}} / {{snippet:;sig}} {{clipboard}} {{time:HH}}",
            {{u"Name"_qs, u"Bo"_qs}, {u"PS"_qs, u"false"_qs}}},
        PreviewCase {"{{input}} {{snippet:;self}} {{snippet:;nope}} {{snippet:;img}}", {}},
        PreviewCase {
            "{{input:Tone}}{{if:Tone == warm}}Hi{{elseif:Tone == cold}}Sir{{else}}Hello{{/if}} {{snippet:;d0}}",
            {{u"Tone"_qs, u"cold"_qs}}},
        PreviewCase {"{{textarea:Body}} {{uuid}} {{random:1-9}}", {{u"Body"_qs, u"two\nlines"_qs}}}));

TEST_F(FillInViewModelTest, ThePreviewFollowsEveryEdit)
{
    present(u"Hi {{input:Name}}"_qs);
    QSignalSpy changes(&model, &FillInViewModel::previewChanged);
    field(u"Name"_qs)->setValue(u"A"_qs);
    field(u"Name"_qs)->setValue(u"A"_qs);
    field(u"Name"_qs)->setValue(u"An"_qs);
    EXPECT_EQ(changes.size(), 2) << "an unchanged value is no change";
    EXPECT_EQ(model.previewText(), u"Hi An"_qs);
}

TEST_F(FillInViewModelTest, EachRequestEndsInOneCallbackOnce)
{
    present(u"{{input:Name}}"_qs);
    model.submit();
    model.submit();
    model.cancel();
    EXPECT_EQ(log, QStringList {u"completed "_qs}) << "completion runs before the reset";
    EXPECT_FALSE(model.isPresented());
    EXPECT_TRUE(model.fields().isEmpty());
    EXPECT_TRUE(model.originalContent().isEmpty());
    EXPECT_FALSE(model.evaluationContext());

    log.clear();
    present(u"first {{input:A}}"_qs);
    QSignalSpy presented(&model, &FillInViewModel::isPresentedChanged);
    present(u"second {{input:B}}"_qs);
    EXPECT_EQ(log, QStringList {u"cancelled, idle"_qs}) << "the earlier request is cancelled, after the reset";
    EXPECT_TRUE(model.isPresented());
    ASSERT_EQ(model.fields().size(), 1);
    EXPECT_EQ(model.fields()[0]->name(), u"B"_qs);
    model.cancel();
    EXPECT_EQ(log, (QStringList {u"cancelled, idle"_qs, u"cancelled, idle"_qs}));
}

TEST_F(FillInViewModelTest, ACompletionThatOpensTheNextRequestKeepsIt)
{
    const MacroEvaluationResult first = evaluate(u"{{input:A}}"_qs, context());
    model.presentFields(first.fillInFields, u"{{input:A}}"_qs, first.parsedMacros, context(), nullptr,
        [&](const QString &, const QHash<QString, QString> &) { present(u"next {{input:B}}"_qs); });
    model.submit();
    EXPECT_TRUE(model.isPresented());
    ASSERT_EQ(model.fields().size(), 1);
    EXPECT_EQ(model.previewText(), u"next "_qs);
}

} // namespace
