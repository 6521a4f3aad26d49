// The deferred AI requests of an expansion: answering the placeholders left
// in the outermost output, one request at a time.

#include "macros/MacroEvaluator.h"

#include "base/Graphemes.h"
#include "base/Logging.h"
#include "base/UnicodeText.h"
#include "macros/CountedText.h"
#include "macros/MacroEvaluation_p.h"
#include "macros/MarkerCharacters.h"
#include "providers/AIService.h"

namespace {

VERBATIX_LOGGING_CATEGORY(lcMacroEvaluator, "MacroEvaluator")

const QChar unitSeparator(0x1F);

} // namespace

QCoro::Task<MacroEvaluator::PlaceholderResolution> MacroEvaluator::resolveAIPlaceholders(
    QString text, QHash<QString, PendingAIRequest> requests, EvaluationCancellation cancellation)
{
    const QList<QStringView> characters = Graphemes::split(text);
    PlaceholderResolution resolution;
    resolution.offsets.fill(0, characters.size() + 1);
    CountedText output;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        resolution.offsets[i] = output.count();
        const char16_t marker = MarkerCharacters::markerOf(characters[i]);
        qsizetype end = -1;
        if (marker == MarkerCharacters::aiStart) {
            for (qsizetype j = i + 1; j < characters.size() && end < 0; ++j) {
                if (MarkerCharacters::markerOf(characters[j]) == MarkerCharacters::aiEnd)
                    end = j;
            }
        }
        if (end < 0) {
            // A lone end marker goes; so does the marker at the head of a
            // character, while a mark that clung to it stays.
            output.append(marker == MarkerCharacters::aiEnd ? characters[i].mid(1) : characters[i]);
            continue;
        }
        QString key;
        for (qsizetype j = i + 1; j < end; ++j)
            key += characters[j];
        const qsizetype before = output.count();
        for (qsizetype j = i + 1; j <= end; ++j)
            resolution.offsets[j] = before;
        const auto request = requests.constFind(key);
        if (request != requests.cend() && !cancellation.isCancelled())
            output.append(co_await runAIRequest(*request));
        output.append(characters[end].mid(1));
        i = end;
    }
    resolution.offsets[characters.size()] = output.count();
    resolution.text = output.text();
    co_return resolution;
}

QCoro::Task<QString> MacroEvaluator::runAIRequest(PendingAIRequest request)
{
    const EvaluationContext &context = request.context;
    MacroEvaluationPlan &plan = *context.evaluationPlan;
    QString clipboard;
    if (context.capturedClipboard)
        clipboard = *context.capturedClipboard;
    else
        clipboard = co_await m_values.readClipboardText();
    QString selection;
    if (context.capturedSelectedText)
        selection = *context.capturedSelectedText;
    else
        selection = co_await m_values.readSelectedText();
    const QString prompt
        = AIService::substitutePromptVariables(request.prompt, clipboard, selection, promptVariables(context));
    const QString cacheKey = request.provider.value_or(QString()) + unitSeparator + request.model.value_or(QString())
        + unitSeparator + prompt;
    if (const auto cached = plan.aiResults.constFind(cacheKey); cached != plan.aiResults.cend())
        co_return *cached;

    const QString trimmedPrompt = UnicodeText::trimmedWhitespace(prompt);
    std::optional<AIResult> result;
    if (trimmedPrompt.isEmpty()) {
        result = AIServiceError::emptyPrompt();
    } else {
        Q_ASSERT_X(m_services.ai && m_services.settings, "MacroEvaluator", "AI requests need the service and settings");
        const AppSettings settings = m_services.settings();
        const AIProvider provider
            = AIService::parseProviderOverride(request.provider.value_or(QString())).value_or(settings.aiProvider);
        const QString model = UnicodeText::trimmedWhitespace(request.model.value_or(QString()));
        // Named, not a temporary: GCC 12 copies a braced temporary into a
        // coroutine's frame bit by bit, without the copy's reference counts.
        AIRequest question {
            trimmedPrompt, aiSystemPrompt, settings.ollamaEndpoint, model.isEmpty() ? settings.ollamaModel : model};
        result = co_await m_services.ai->generate(provider, std::move(question));
    }

    if (result->succeeded()) {
        // A model can write anything; it must not write structure.
        const QString answer = MarkerCharacters::strip(result->text());
        plan.aiResults.insert(cacheKey, answer);
        co_return answer;
    }
    const QString message = QStringLiteral("AI macro failed: ") + result->error().description();
    qCCritical(lcMacroEvaluator, "%s", qUtf8Printable(message));
    plan.errors.append(message);
    co_return QString();
}
