#pragma once

#include "providers/AIResult.h"
#include "providers/AIServiceLimits.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// The HTTP client of the local model server: one POST of the prompt to the
// server's generate endpoint per call, no streaming, no retries. It keeps
// nothing between calls (no cookies, cache or credentials) and connects
// directly, never through a proxy, since a proxy would carry the prompt off
// this machine. Lives and is called on the main thread.
class OllamaClient final : public QObject
{
    Q_OBJECT

public:
    explicit OllamaClient(const AIServiceLimits &limits, QObject *parent = nullptr);

    // The generated text trimmed at both ends, or the error. An endpoint
    // refused by the privacy guard fails before any lookup or connection.
    QCoro::Task<AIResult> generate(QString prompt, QString system, QString endpoint, QString model);

private:
    AIServiceLimits m_limits;
    QNetworkAccessManager *m_network;
};
