// One expansion of a typed abbreviation, by content type.

#include "expansion/ExpansionEngine.h"

#include "base/Logging.h"
#include "expansion/ExpansionText.h"
#include "expansion/RenderedContent.h"
#include "expansion/ScriptContent.h"
#include "expansion/SmartCase.h"
#include "expansion/TextInserter.h"
#include "macros/InlineParameterParser.h"
#include "platform/Workspace.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreFiles.h"

#include <algorithm>
#include <utility>

namespace {
VERBATIX_LOGGING_CATEGORY(lcEngine, "ExpansionEngine")

// Each key follows the piece of text that ends at its position.
QList<KeystrokeAction> inTextOrder(QList<KeystrokeAction> keystrokes)
{
    std::stable_sort(keystrokes.begin(), keystrokes.end(),
        [](const KeystrokeAction &a, const KeystrokeAction &b) { return a.position < b.position; });
    return keystrokes;
}

} // namespace

TextInsertion ExpansionEngine::segmentedInsertion(
    const MacroEvaluationResult &result, const QString &text, const TypedRoad &road)
{
    const QList<KeystrokeAction> keystrokes = inTextOrder(result.keystrokes);
    QList<qsizetype> positions;
    for (const KeystrokeAction &keystroke : keystrokes)
        positions << keystroke.position;
    return TextInsertion {
        .typedText = road.typedText(),
        .deletesDelimiter = road.deletesDelimiter,
        .segments = ExpansionText::splitAtOffsets(text, positions),
        .keystrokes = keystrokes,
        .cursorPosition = result.cursorPosition,
        .textAfterLength = road.textAfter().size(),
    };
}

QCoro::Task<> ExpansionEngine::performExpansion(
    Snippet snippet, QString typedAbbreviation, QStringList arguments, QString trailingText, QString delimiter)
{
    const bool isFieldSearched = isFieldBeingSearched();
    // A grab begun after the abbreviation was typed (a shortcut pressed right
    // after the delimiter) leaves the focus unreadable while it holds, yet the
    // abbreviation reached the field: the insertion's own look at the grab
    // copies the expansion with the notice, or types it once the grab ended.
    if (!isFieldSearched && isTypingGuarded() && !m_collaborators.workspace.isKeyboardGrabbed()) {
        qCDebug(lcEngine) << "no expansion: the focus is a password field or cannot be read";
        co_return;
    }
    // The line has gone with the Return: an expansion would land at the next
    // prompt or in the next field.
    if (delimiter == u"\n" && returnSubmits()) {
        qCInfo(lcEngine) << "no expansion: the Return that ended the abbreviation sent the line";
        co_return;
    }
    // The panel has the keyboard: what was typed stays as it is.
    if (m_activeExpansionSession && m_fillInViewModel.isPresented())
        co_return;
    // Keys typed from here until the paste are moved after the expansion.
    TextInserter &inserter = m_collaborators.inserter;
    std::optional<int> decision = inserter.noteDecision();
    if (!decision)
        co_return;
    // Keys typed while the field is searched for are the decision's, too.
    if (isFieldSearched && co_await isTypingGuardedOnceFieldFound()) {
        inserter.dropDecision(*decision);
        co_return;
    }
    // Completed while the previous expansion finishes: it expands after it.
    if (!co_await waitForRunningExpansion()) {
        inserter.dropDecision(*decision);
        co_return;
    }
    const QUuid session = openExpansionSession();
    if (inserter.inFlightDepth() >= 1) {
        inserter.dropDecision(*decision);
        endExpansionSession(session);
        co_return;
    }
    m_typedDecision = decision;

    const AppSettings settings = m_collaborators.settingsStore.settings();
    const EffectiveTriggerSettings effective = m_collaborators.snippetStore.effectiveTriggerSettings(
        snippet, settings.defaultTriggerMode, settings.defaultCaseSensitivity);
    const bool delimiterTrigger = effective.triggerMode == TriggerMode::Delimiter;

    // Named, not braced in the call: g++ 12 mishandles braced temporaries
    // passed straight into a coroutine.
    const TypedRoad pasted {typedAbbreviation, delimiterTrigger, trailingText, delimiter};
    if (snippet.contentType == ContentType::RichText && snippet.richTextData) {
        co_await performRichTextExpansion(snippet, pasted);
    } else if (snippet.contentType == ContentType::Image) {
        co_await performImageExpansion(snippet, pasted);
    } else {
        std::optional<InlineParameterParser::ParsedInlineInvocation> invocation;
        if (snippet.matchType == AbbreviationMatchType::Exact)
            invocation = InlineParameterParser::parseInvocation(
                typedAbbreviation, snippet.abbreviation, effective.caseSensitivity == CaseSensitivity::Sensitive);
        const bool closedByBracket = invocation && invocation->hasExplicitClosingBracket;
        const TypedRoad road {typedAbbreviation, delimiterTrigger && !closedByBracket, trailingText, delimiter};
        QString content = invocation
            ? snippet.content
            : ExpansionText::substituteCaptureGroups(snippet.content, typedAbbreviation, arguments);
        if (snippet.contentType == ContentType::JavaScript) {
            co_await performScriptExpansion(snippet, std::move(content), road);
        } else {
            if (settings.smartCaseEnabled && snippet.matchType == AbbreviationMatchType::Exact
                && snippet.contentType != ContentType::Code) {
                const QString typedForCase = invocation ? invocation->typedAbbreviation : typedAbbreviation;
                content = SmartCase::apply(
                    content, SmartCase::style(typedForCase, snippet.abbreviation, effective.caseSensitivity));
            }
            std::optional<QStringList> typedArguments;
            if (invocation)
                typedArguments = invocation->arguments;
            co_await performTextExpansion(snippet, std::move(content), road, std::move(typedArguments));
        }
    }
    if (m_typedDecision)
        inserter.dropDecision(*std::exchange(m_typedDecision, std::nullopt));
    if (const std::optional<CopyReason> reason = inserter.takeCopiedInstead())
        m_feedback.recordExpansion(snippet, NotificationKind::Copy, *reason);
    watchTheLastPaste(snippet);
    endExpansionSession(session);
}

QCoro::Task<> ExpansionEngine::performTextExpansion(
    Snippet snippet, QString content, TypedRoad road, std::optional<QStringList> typedArguments)
{
    const EvaluatedText evaluated = co_await evaluateTextContent(std::move(content), std::move(typedArguments));
    const std::optional<MacroEvaluationResult> &result = evaluated.result;
    if (!result)
        co_return;
    m_feedback.showMacroFailures(result->macroErrors, snippet);
    if (evaluated.panelKeptTheKeyboard) {
        copyWhatThePanelKept(snippet, result->expandedContent);
        co_return;
    }

    const QString text = result->expandedContent + road.textAfter();
    bool inserted = false;
    // The delimiter and the keys typed on follow the rendered content as
    // typed, as they follow plain text: rendering would trim them.
    const std::optional<RichTextContent> rendered = !result->cursorPosition && result->keystrokes.isEmpty()
        ? renderedRichText(snippet, result->expandedContent)
        : std::nullopt;
    if (rendered) {
        const QString typedText = road.typedText();
        const QString textAfter = road.textAfter();
        inserted = co_await insertRichText(typedText, road.deletesDelimiter, *rendered, textAfter);
    } else {
        TextInsertion insertion = segmentedInsertion(*result, text, road);
        inserted = co_await insertTextSegments(std::move(insertion));
    }
    if (inserted)
        m_feedback.recordExpansion(snippet, NotificationKind::Expansion);
}

QCoro::Task<QString> ExpansionEngine::runJavaScriptContent(QString program)
{
    return ScriptContent::run(m_collaborators.scriptRunner, std::move(program));
}

QCoro::Task<> ExpansionEngine::performScriptExpansion(Snippet snippet, QString content, TypedRoad road)
{
    const QString output = co_await runJavaScriptContent(std::move(content));
    TextInsertion insertion;
    insertion.typedText = road.typedText();
    insertion.deletesDelimiter = road.deletesDelimiter;
    insertion.segments = QStringList {output + road.textAfter()};
    insertion.textAfterLength = road.textAfter().size();
    if (co_await insertTextSegments(std::move(insertion)))
        m_feedback.recordExpansion(snippet, NotificationKind::Expansion);
}

QCoro::Task<> ExpansionEngine::performRichTextExpansion(Snippet snippet, TypedRoad road)
{
    RichTextContent content = richTextSnippetContent(snippet);
    const QString typedText = road.typedText();
    if (!co_await insertRichText(typedText, road.deletesDelimiter, std::move(content), road.textAfter()))
        co_return;
    m_feedback.recordExpansion(snippet, NotificationKind::Expansion);
}

QCoro::Task<> ExpansionEngine::performImageExpansion(Snippet snippet, TypedRoad road)
{
    const std::optional<QByteArray> bytes = imageBytes(snippet);
    if (!bytes)
        co_return;
    TextInserter *inserter = &m_collaborators.inserter;
    const QString typedText = road.typedText();
    const bool deletesDelimiter = road.deletesDelimiter;
    const QByteArray image = *bytes;
    const QString textAfter = road.textAfter();
    std::function<bool()> work = [inserter, typedText, deletesDelimiter, image, textAfter] {
        return inserter->insertImage(typedText, deletesDelimiter, image, textAfter);
    };
    const bool inserted = co_await startInsertionTask(std::nullopt, std::move(work));
    if (!inserted)
        co_return;
    m_feedback.recordExpansion(snippet, NotificationKind::Expansion);
}

std::optional<QByteArray> ExpansionEngine::imageBytes(const Snippet &snippet) const
{
    if (snippet.imageData)
        return snippet.imageData;
    return m_collaborators.imageFiles.readImage(snippet.id);
}
