// Evaluation of text content: captured clipboard and selection, typed
// arguments, and the fill-in exchange with the panel.

#include "expansion/ExpansionEngine.h"

#include "base/Logging.h"
#include "expansion/AccessibilityService.h"
#include "expansion/TextInserter.h"
#include "macros/InlineParameterParser.h"
#include "macros/MacroEvaluator.h"
#include "macros/MacroParser.h"
#include "macros/MarkerCharacters.h"

#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <QCoro/QCoroFuture>

#include <memory>
#include <utility>

namespace {
VERBATIX_LOGGING_CATEGORY(lcEngine, "ExpansionEngine")

// Nested snippets are followed this deep when looking for a macro that
// reads outside text.
constexpr int maxOutsideTextSearchDepth = 9;

} // namespace

QCoro::Task<ExpansionEngine::EvaluatedText> ExpansionEngine::evaluateTextContent(
    QString content, std::optional<QStringList> typedArguments)
{
    EvaluationContext context;
    context.snippetStore = &m_snippetLookup;
    // Read off the main thread, and only for a snippet that uses it: an
    // owner that does not answer costs the others nothing.
    context.capturedClipboard = QString();
    if (contentNeeds(OutsideText::clipboard, content))
        context.capturedClipboard = co_await m_collaborators.clipboardText();
    context.capturedSelectedText = QString();
    if (contentNeeds(OutsideText::selection, content)) {
        const std::optional<QString> selected
            = co_await m_collaborators.accessibility.selectedText(m_collaborators.workspace.frontmostApplication());
        context.capturedSelectedText = selected.value_or(QString());
    }

    MacroEvaluator &evaluator = m_collaborators.evaluator;
    if (!typedArguments) {
        MacroEvaluationResult initial = co_await evaluator.evaluate(content, context);
        co_return co_await resolveEvaluatedTextContent(std::move(content), std::move(initial), std::move(context));
    }
    // Typed arguments answer the fields; the panel is never shown for them.
    EvaluationContext preview = context;
    preview.isPreviewOnly = true;
    const MacroEvaluationResult fieldsPass = co_await evaluator.evaluate(content, preview);
    if (!fieldsPass.fillInFields.isEmpty())
        context.fillInValues = InlineParameterParser::bindArguments(fieldsPass.fillInFields, *typedArguments);
    // Awaited apart: g++ 12 mishandles an await inside a braced initializer.
    MacroEvaluationResult answered = co_await evaluator.evaluate(std::move(content), std::move(context));
    co_return EvaluatedText {std::move(answered)};
}

QCoro::Task<ExpansionEngine::EvaluatedText> ExpansionEngine::resolveEvaluatedTextContent(
    QString rawContent, MacroEvaluationResult initialResult, EvaluationContext context)
{
    if (initialResult.fillInFields.isEmpty())
        co_return EvaluatedText {std::move(initialResult)};
    // A second panel would cancel the one the user is filling in.
    if (m_fillInViewModel.isPresented()) {
        qCInfo(lcEngine) << "the snippet's fields are not asked for: a fill-in panel waits for the user";
        co_return EvaluatedText {};
    }

    // The panel's answers by value key, or none when it was cancelled.
    auto answered = std::make_shared<QPromise<std::optional<QHash<QString, QString>>>>();
    QFuture<std::optional<QHash<QString, QString>>> answers = answered->future();
    answered->start();
    // The answer arrives before the panel has closed; the panel says when it
    // is gone and the application typed into is active again. Settled once:
    // true when the panel closed, false when its limit passed first.
    auto closing = std::make_shared<QPromise<bool>>();
    QFuture<bool> closed = closing->future();
    closing->start();
    const auto settleClosing = [closing](bool panelClosed) {
        if (closing->future().isFinished())
            return;
        closing->addResult(panelClosed);
        closing->finish();
    };
    QObject watch;
    connect(&m_fillInViewModel, &FillInViewModel::panelClosed, &watch, [settleClosing] { settleClosing(true); });
    // What is typed until the panel has the keyboard follows the expansion.
    connect(&m_fillInViewModel, &FillInViewModel::panelHasKeyboard, &watch, [this](quint64 window) {
        if (m_typedDecision)
            m_collaborators.inserter.notePanelHasKeyboard(*m_typedDecision, window);
    });
    m_fillInViewModel.presentFields(
        initialResult.fillInFields, rawContent, initialResult.parsedMacros, context,
        [answered] {
            answered->addResult(std::nullopt);
            answered->finish();
        },
        [answered](const QString &, const QHash<QString, QString> &values) {
            answered->addResult(values);
            answered->finish();
        });
    const std::optional<QHash<QString, QString>> values = co_await answers;
    if (!values)
        co_return EvaluatedText {};
    // Characters that reached the window after the abbreviation, not the
    // panel, are deleted with it and follow the expansion. What was typed
    // into the panel or another window is no trailing text: it stays where
    // it was typed.
    TextInserter &inserter = m_collaborators.inserter;
    const bool typed = m_typedDecision.has_value();
    TextInserter::PanelWait panelWait;
    if (typed) {
        panelWait = inserter.takeTypedBeforePanel(
            *std::exchange(m_typedDecision, std::nullopt), m_fillInViewModel.keysTypedInPanel());
    }

    // Each field can also be found under its name, not only its value key.
    QHash<QString, QString> byKeyAndName = *values;
    for (const FillInField &field : initialResult.fillInFields) {
        if (!byKeyAndName.contains(field.name) && values->contains(field.valueKey))
            byKeyAndName.insert(field.name, values->value(field.valueKey));
    }
    context.fillInValues = byKeyAndName;
    MacroEvaluationResult finalResult = co_await m_collaborators.evaluator.evaluate(std::move(rawContent), context);

    // Keys sent before the panel is gone would reach the panel itself. The
    // limit settles the same promise as the close, so a panel that closes
    // after it finds nothing left waiting.
    QTimer::singleShot(m_timing.panelCloseLimit, &watch, [settleClosing] { settleClosing(false); });
    if (!co_await closed) {
        qCInfo(lcEngine) << "the fill-in panel did not give the focus back in time; the expansion is copied instead";
        co_return EvaluatedText {std::move(finalResult), true};
    }
    co_await inserter.untilKeysReachFrontmost(m_timing.panelCloseLimit);
    if (typed)
        m_typedDecision = inserter.noteDecisionAfterPanel(panelWait);
    co_return EvaluatedText {std::move(finalResult)};
}

bool ExpansionEngine::mentions(OutsideText outside, const QString &text)
{
    const QString lower = text.toLower();
    if (outside == OutsideText::clipboard)
        return lower.contains(QLatin1String("clipboard"));
    return lower.contains(QLatin1String("selected")) || lower.contains(QLatin1String("selection"));
}

bool ExpansionEngine::contentNeeds(
    OutsideText outside, const QString &content, const QSet<QString> &visited, int depth) const
{
    const QString text = MarkerCharacters::strip(content);
    if (!text.contains(QLatin1String("{{")))
        return false;
    for (const ParsedMacro &macro : MacroParser::parse(text)) {
        const bool needs = std::visit(
            [&](const auto &m) {
                using M = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<M, Macro::SelectedText>) {
                    return outside == OutsideText::selection;
                } else if constexpr (std::is_same_v<M, Macro::Clipboard>) {
                    return outside == OutsideText::clipboard;
                } else if constexpr (std::is_same_v<M,
                                         Macro::ConditionalIf> || std::is_same_v<M, Macro::ConditionalElseIf>) {
                    return mentions(outside, m.condition);
                } else if constexpr (std::is_same_v<M, Macro::Ai>) {
                    return mentions(outside, m.prompt);
                } else if constexpr (std::is_same_v<M, Macro::Snippet>) {
                    if (depth > maxOutsideTextSearchDepth || visited.contains(m.abbreviation))
                        return false;
                    const std::optional<Snippet> nested = m_snippetLookup.enabledSnippet(m.abbreviation);
                    QSet<QString> path = visited;
                    path.insert(m.abbreviation);
                    return nested && contentNeeds(outside, nested->content, path, depth + 1);
                } else {
                    return false;
                }
            },
            macro.type);
        if (needs)
            return true;
    }
    return false;
}
