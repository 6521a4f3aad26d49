#include "providers/AIService.h"

#include "base/UnicodeText.h"
#include "platform/OnDeviceModel.h"
#include "providers/OllamaClient.h"
#include "providers/OllamaEndpoint.h"
#include "providers/PromptVariables.h"
#include "providers/TimeoutGate.h"

#include <QPointer>

namespace {

QPointer<AIService> sharedService;

struct ProviderWord
{
    const char *word;
    AIProvider provider;
};

constexpr ProviderWord providerWords[] = {
    {"apple", AIProvider::AppleIntelligence},
    {"appleintelligence", AIProvider::AppleIntelligence},
    {"apple-intelligence", AIProvider::AppleIntelligence},
    {"foundation", AIProvider::AppleIntelligence},
    {"foundationmodels", AIProvider::AppleIntelligence},
    {"on-device", AIProvider::AppleIntelligence},
    {"ollama", AIProvider::Ollama},
    {"local", AIProvider::Ollama},
    {"auto", AIProvider::AppleIntelligenceWithOllamaFallback},
    {"default", AIProvider::AppleIntelligenceWithOllamaFallback},
    {"fallback", AIProvider::AppleIntelligenceWithOllamaFallback},
    {"disabled", AIProvider::Disabled},
    {"off", AIProvider::Disabled},
    {"none", AIProvider::Disabled},
};

} // namespace

AIService::AIService(OnDeviceModel &onDeviceModel, const AIServiceLimits &limits, QObject *parent)
    : QObject(parent)
    , m_onDeviceModel(onDeviceModel)
    , m_limits(limits)
    , m_ollama(new OllamaClient(limits, this))
{ }

AIService::~AIService() = default;

AIService &AIService::shared()
{
    Q_ASSERT_X(sharedService, "AIService::shared", "the application has not wired the service");
    return *sharedService;
}

void AIService::setShared(AIService *service)
{
    sharedService = service;
}

QCoro::Task<AIResult> AIService::generate(AIProvider provider, AIRequest request)
{
    // A desktop without a system model (Linux has none) serves the on-device
    // choices, stored in settings or written in a macro, with the local server.
    if (provider != AIProvider::Disabled && m_onDeviceModel.unavailabilityReason())
        provider = AIProvider::Ollama;
    switch (provider) {
    case AIProvider::Disabled:
        co_return AIServiceError::providerDisabled();
    case AIProvider::Ollama:
        co_return co_await generateWithOllama(request.prompt, request.systemPrompt, request.endpoint, request.model);
    case AIProvider::AppleIntelligence:
        co_return co_await generateWithAppleIntelligence(request.prompt, request.systemPrompt);
    case AIProvider::AppleIntelligenceWithOllamaFallback:
        break;
    }
    const AIResult onDevice = co_await generateWithAppleIntelligence(request.prompt, request.systemPrompt);
    if (onDevice.succeeded())
        co_return onDevice;
    const AIResult server
        = co_await generateWithOllama(request.prompt, request.systemPrompt, request.endpoint, request.model);
    if (server.succeeded())
        co_return server;
    co_return AIServiceError::fallbackFailed(onDevice.error().description(), server.error().description());
}

QCoro::Task<AIResult> AIService::generateWithOllama(QString prompt, QString system, QString endpoint, QString model)
{
    co_return co_await m_ollama->generate(std::move(prompt), std::move(system), std::move(endpoint), std::move(model));
}

QCoro::Task<AIResult> AIService::generateWithAppleIntelligence(QString prompt, QString system)
{
    if (const std::optional<QString> reason = m_onDeviceModel.unavailabilityReason())
        co_return AIServiceError::appleIntelligenceUnavailable(*reason);

    const std::optional<OnDeviceModel::Reply> reply = co_await withTimeout(
        m_onDeviceModel.respond(std::move(system), std::move(prompt)), m_limits.onDeviceGeneration);
    if (!reply)
        co_return AIServiceError::appleIntelligenceTimedOut();
    if (const auto *failure = std::get_if<OnDeviceModel::Failure>(&*reply))
        co_return AIServiceError::appleIntelligenceUnavailable(failure->description);
    const QString text = UnicodeText::trimmedWhitespace(std::get<QString>(*reply));
    if (text.isEmpty())
        co_return AIServiceError::emptyResponse();
    co_return text;
}

std::optional<AIProvider> AIService::parseProviderOverride(QStringView word)
{
    const QString trimmed = UnicodeText::trimmedWhitespace(word);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString lower = UnicodeText::toLower(trimmed);
    for (const ProviderWord &entry : providerWords) {
        if (lower == QLatin1StringView(entry.word))
            return entry.provider;
    }
    return fromRawValue<AIProvider>(trimmed);
}

bool AIService::isLocalEndpoint(QStringView endpoint)
{
    return OllamaEndpoint::isLocal(endpoint);
}

QString AIService::substitutePromptVariables(const QString &prompt, const std::optional<QString> &clipboard,
    const std::optional<QString> &selectedText, const QMap<QString, QString> &variables)
{
    return PromptVariables::substitute(prompt, clipboard, selectedText, variables);
}
