#include "providers/OllamaClient.h"

#include "base/Json.h"
#include "base/UnicodeText.h"
#include "providers/OllamaEndpoint.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace {

const QString defaultModel = QStringLiteral("llama3.2");

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

QByteArray generateBody(const QString &model, const QString &prompt, const QString &system)
{
    // Keys in the server's documented order; text cannot fail to encode
    // because QString always converts to valid UTF-8.
    nlohmann::ordered_json body;
    body["model"] = model.toStdString();
    body["prompt"] = prompt.toStdString();
    body["system"] = system.toStdString();
    body["stream"] = false;
    return QByteArray::fromStdString(body.dump());
}

// Failures below the HTTP layer (connection, proxy) carry no status worth
// reporting; higher error codes only restate a status the server sent.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

QString errorBodyText(const QByteArray &body)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder(body);
    if (decoder.hasError())
        return QStringLiteral("HTTP error");
    return UnicodeText::trimmedWhitespace(text);
}

AIResult decodeAnswer(const QByteArray &body)
{
    std::optional<QString> response;
    std::optional<QString> error;
    try {
        const Json answer = JsonText::parse(body);
        JsonFields::requireObject(answer, "answer");
        response = JsonFields::optional<QString>(answer, "response");
        error = JsonFields::optional<QString>(answer, "error");
    } catch (const JsonDecodeError &) {
        return AIServiceError::ollamaConnectionFailed(QStringLiteral("Invalid JSON response from Ollama"));
    }
    // The server reports a failed generation in the body of a successful answer.
    if (error && !error->isEmpty())
        return AIServiceError::ollamaHTTPError(400, *error);
    const QString text = UnicodeText::trimmedWhitespace(response.value_or(QString()));
    if (text.isEmpty())
        return AIServiceError::emptyResponse();
    return text;
}

} // namespace

OllamaClient::OllamaClient(const AIServiceLimits &limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
    , m_network(new QNetworkAccessManager(this))
{
    m_network->setProxy(QNetworkProxy::NoProxy);
}

QCoro::Task<AIResult> OllamaClient::generate(QString prompt, QString system, QString endpoint, QString model)
{
    auto parsed = OllamaEndpoint::parse(endpoint);
    if (const auto *refused = std::get_if<AIServiceError>(&parsed))
        co_return *refused;

    QString modelName = UnicodeText::trimmedWhitespace(model);
    if (modelName.isEmpty())
        modelName = defaultModel;
    const QByteArray body = generateBody(modelName, prompt, system);

    // One limit for the whole exchange, whichever address answers.
    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    bool timedOut = false;
    QTimer exchangeLimit;
    exchangeLimit.setSingleShot(true);
    connect(&exchangeLimit, &QTimer::timeout, this, [&timedOut, &reply] {
        timedOut = true;
        // Queued, so that this coroutine, which owns the timer, does not
        // resume and end inside the timer's own signal.
        QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
    });
    const QList<QNetworkRequest> requests = std::get<OllamaEndpoint>(parsed).generateRequests();
    exchangeLimit.start(m_limits.serverExchange);
    for (QNetworkRequest request : requests) {
        request.setTransferTimeout(int(m_limits.serverIdle.count()));
        reply.reset(m_network->post(request, body));
        co_await qCoro(reply.get()).waitForFinished();
        // Only an address where nothing listens sends the request on to
        // the next one.
        if (timedOut || reply->error() != QNetworkReply::ConnectionRefusedError)
            break;
    }
    exchangeLimit.stop();

    if (timedOut)
        co_return AIServiceError::ollamaConnectionFailed(QStringLiteral("The request timed out."));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(reply->error()) || !status.isValid())
        co_return AIServiceError::ollamaConnectionFailed(reply->errorString());
    const int statusCode = status.toInt();
    const QByteArray answer = reply->readAll();
    // A redirect is an error too: following it could leave this machine.
    if (statusCode < 200 || statusCode > 299)
        co_return AIServiceError::ollamaHTTPError(statusCode, errorBodyText(answer));
    co_return decodeAnswer(answer);
}
