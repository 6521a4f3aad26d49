#pragma once

#include <QString>

// Why a prompt got no answer. Each error carries the sentence the user sees
// (description()); two errors are equal when kind and payload are.
class AIServiceError final
{
public:
    enum class Kind {
        NonLocalEndpointRejected,
        InvalidEndpointURL,
        AppleIntelligenceUnavailable,
        OllamaConnectionFailed,
        OllamaHTTPError,
        FallbackFailed,
        EmptyPrompt,
        ProviderDisabled,
        EmptyResponse,
        AppleIntelligenceTimedOut,
    };

    static AIServiceError nonLocalEndpointRejected(QString host);
    static AIServiceError invalidEndpointURL(QString endpoint);
    static AIServiceError appleIntelligenceUnavailable(QString reason);
    static AIServiceError ollamaConnectionFailed(QString reason);
    static AIServiceError ollamaHTTPError(int status, QString body);
    // Built from the descriptions of the on-device error and the server error.
    static AIServiceError fallbackFailed(QString appleIntelligence, QString ollama);
    static AIServiceError emptyPrompt();
    static AIServiceError providerDisabled();
    static AIServiceError emptyResponse();
    static AIServiceError appleIntelligenceTimedOut();

    Kind kind() const { return m_kind; }
    QString description() const;

    bool operator==(const AIServiceError &other) const = default;

private:
    explicit AIServiceError(Kind kind, QString text = {}, QString secondText = {}, int status = 0);

    Kind m_kind;
    // The host, endpoint, reason or body; for FallbackFailed the on-device part.
    QString m_text;
    // For FallbackFailed, the server part.
    QString m_secondText;
    int m_status;
};
