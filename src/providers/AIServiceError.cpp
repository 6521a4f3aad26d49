#include "providers/AIServiceError.h"

AIServiceError::AIServiceError(Kind kind, QString text, QString secondText, int status)
    : m_kind(kind)
    , m_text(std::move(text))
    , m_secondText(std::move(secondText))
    , m_status(status)
{ }

AIServiceError AIServiceError::nonLocalEndpointRejected(QString host)
{
    return AIServiceError(Kind::NonLocalEndpointRejected, std::move(host));
}

AIServiceError AIServiceError::invalidEndpointURL(QString endpoint)
{
    return AIServiceError(Kind::InvalidEndpointURL, std::move(endpoint));
}

AIServiceError AIServiceError::appleIntelligenceUnavailable(QString reason)
{
    return AIServiceError(Kind::AppleIntelligenceUnavailable, std::move(reason));
}

AIServiceError AIServiceError::ollamaConnectionFailed(QString reason)
{
    return AIServiceError(Kind::OllamaConnectionFailed, std::move(reason));
}

AIServiceError AIServiceError::ollamaHTTPError(int status, QString body)
{
    return AIServiceError(Kind::OllamaHTTPError, std::move(body), {}, status);
}

AIServiceError AIServiceError::fallbackFailed(QString appleIntelligence, QString ollama)
{
    return AIServiceError(Kind::FallbackFailed, std::move(appleIntelligence), std::move(ollama));
}

AIServiceError AIServiceError::emptyPrompt()
{
    return AIServiceError(Kind::EmptyPrompt);
}

AIServiceError AIServiceError::providerDisabled()
{
    return AIServiceError(Kind::ProviderDisabled);
}

AIServiceError AIServiceError::emptyResponse()
{
    return AIServiceError(Kind::EmptyResponse);
}

AIServiceError AIServiceError::appleIntelligenceTimedOut()
{
    return AIServiceError(Kind::AppleIntelligenceTimedOut);
}

QString AIServiceError::description() const
{
    switch (m_kind) {
    case Kind::NonLocalEndpointRejected:
        return QStringLiteral("Privacy guard rejected non-local Ollama host '") + m_text
            + QStringLiteral("' (only 127.0.0.1 / localhost allowed)");
    case Kind::InvalidEndpointURL:
        return QStringLiteral("Invalid Ollama endpoint URL '") + m_text + QLatin1Char('\'');
    case Kind::AppleIntelligenceUnavailable:
        return QStringLiteral("Apple Intelligence unavailable (") + m_text + QLatin1Char(')');
    case Kind::OllamaConnectionFailed:
        return QStringLiteral("Local Ollama unavailable (") + m_text + QLatin1Char(')');
    case Kind::OllamaHTTPError:
        return QStringLiteral("Ollama HTTP ") + QString::number(m_status) + QStringLiteral(": ") + m_text;
    case Kind::FallbackFailed:
        return m_text + QStringLiteral(". Ollama fallback also failed: ") + m_secondText;
    case Kind::EmptyPrompt:
        return QStringLiteral("Empty AI prompt");
    case Kind::ProviderDisabled:
        return QStringLiteral("AI macro is disabled in Preferences");
    case Kind::EmptyResponse:
        return QStringLiteral("AI model returned an empty response");
    case Kind::AppleIntelligenceTimedOut:
        return QStringLiteral("Apple Intelligence did not respond within 20 seconds");
    }
    Q_UNREACHABLE();
    return {};
}
