// The whole macro language as an expansion meets it: MacroParser::parse, then
// MacroEvaluator::evaluate over a fake world that answers at once (clipboard,
// selection, scripts, AI, a fixed clock) with a small library for nested
// snippets. Where fill-in fields remain, a second pass answers them, as the
// fill-in panel would.

#include "FuzzInput.h"

#include "base/Graphemes.h"
#include "macros/MarkerCharacters.h"
#include "testsupport/FakeMacroEnvironment.h"
#include "testsupport/RunTask.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace {

struct World
{
    World()
    {
        environment.clipboard = u"clip{{board}} \uE000x\uE002"_qs;
        environment.selection = u"selected {{/if}}"_qs;
        environment.snippets.add(u";sig"_qs, u"Regards, {{input:name}}{{cursor}}"_qs);
        environment.snippets.add(u";nest"_qs, u"[{{snippet:;sig}}|{{snippet:;nest}}|{{clipboard}}]"_qs);
        environment.snippets.add(
            u";a"_qs, u"{{snippet:;b}}{{if:x==1}}one{{else}}{{optional:Extra}}more{{/optional}}{{/if}}"_qs);
        environment.snippets.add(u";b"_qs, u"{{snippet:;a}}{{select:p,q}}{{date+1d:EEEE}}{{key:tab}}"_qs);
        environment.snippets.add(u";md"_qs, u"# {{input}}"_qs, ContentType::Markdown);
        environment.snippets.add(u";js"_qs, u"return 1"_qs, ContentType::JavaScript);
    }

    FakeMacroEnvironment environment;
    MacroEvaluator evaluator {environment.services()};
};

World *world = nullptr;

EvaluationContext freshContext()
{
    EvaluationContext context;
    context.snippetStore = &world->environment.snippets;
    return context;
}

// `final`: no answers are still to come, so every section is resolved.
void checkResult(const QString &content, const MacroEvaluationResult &result, bool final)
{
    const qsizetype length = Graphemes::count(result.expandedContent);
    if (result.cursorPosition)
        FUZZ_CHECK(*result.cursorPosition >= 0 && *result.cursorPosition <= length);
    for (const KeystrokeAction &keystroke : result.keystrokes)
        FUZZ_CHECK(keystroke.position >= 0 && keystroke.position <= length);
    // Structure comes only from the snippet: a final result keeps no marker.
    if (final && !std::any_of(content.cbegin(), content.cend(), MarkerCharacters::isMarker))
        FUZZ_CHECK(
            !std::any_of(result.expandedContent.cbegin(), result.expandedContent.cend(), MarkerCharacters::isMarker));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    // The evaluator's own logging is noise here; a failed check must still say what failed.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    world = new World;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString content = fuzzText(data, size);
    MacroParser::parse(content);

    const MacroEvaluationResult first = runTask(world->evaluator.evaluate(content, freshContext()));
    checkResult(content, first, first.fillInFields.isEmpty());
    if (first.fillInFields.isEmpty())
        return 0;

    EvaluationContext answered = freshContext();
    QHash<QString, QString> values;
    for (const FillInField &field : first.fillInFields)
        values.insert(field.valueKey, field.defaultValue.isEmpty() ? u"answer {{clipboard}} \uE003"_qs : QString());
    answered.fillInValues = values;
    checkResult(content, runTask(world->evaluator.evaluate(content, answered)), true);
    return 0;
}
