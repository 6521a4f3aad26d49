#pragma once

#include "model/AppSettings.h"
#include "providers/AIResult.h"
#include "providers/AIServiceLimits.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include <optional>

class OllamaClient;
class OnDeviceModel;

// One prompt as the caller prepared it: variables already substituted, the
// endpoint and model taken from the macro or the settings.
struct AIRequest
{
    QString prompt;
    QString systemPrompt;
    // The local model server's base address, as the user wrote it.
    QString endpoint;
    // Blank means the server's default model.
    QString model;
};

// The language models that answer AI macros: the on-device model and the
// local model server, which is only ever reached on a loopback address.
//
// The service sends only what its caller hands it and logs nothing: prompts
// and answers are the user's text. An answer is returned as the model wrote
// it apart from trimming; it may hold any character, including the marker
// characters of evaluated text, so the evaluator must strip those before the
// answer joins its output.
//
// Lives on the main thread; every call is started there and suspends without
// blocking it. The service must outlive the calls it has started.
class AIService final : public QObject
{
    Q_OBJECT

public:
    explicit AIService(OnDeviceModel &onDeviceModel, const AIServiceLimits &limits = {}, QObject *parent = nullptr);
    ~AIService() override;

    // The instance the application wires at start.
    static AIService &shared();
    static void setShared(AIService *service);

    // Asks the provider's model, falling back from the on-device model to
    // the local server as the provider says. Disabled fails with
    // providerDisabled; an empty prompt is the caller's to refuse.
    QCoro::Task<AIResult> generate(AIProvider provider, AIRequest request);

    QCoro::Task<AIResult> generateWithOllama(QString prompt, QString system, QString endpoint, QString model);
    QCoro::Task<AIResult> generateWithAppleIntelligence(QString prompt, QString system);

    // The provider named by a macro's provider word; no value for an empty
    // or unknown word, which leaves the choice to the settings.
    static std::optional<AIProvider> parseProviderOverride(QStringView word);
    // Whether an endpoint passes the privacy guard.
    static bool isLocalEndpoint(QStringView endpoint);
    static QString substitutePromptVariables(const QString &prompt, const std::optional<QString> &clipboard,
        const std::optional<QString> &selectedText, const QMap<QString, QString> &variables = {});

private:
    OnDeviceModel &m_onDeviceModel;
    AIServiceLimits m_limits;
    OllamaClient *m_ollama;
};
