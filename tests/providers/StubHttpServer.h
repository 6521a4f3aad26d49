#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A minimal HTTP/1.1 server on a loopback port that answers every request
// with one scripted response, so the model-server client can be tested over
// a real connection. It records what it received.
class StubHttpServer final : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };

    explicit StubHttpServer(const QHostAddress &address = QHostAddress::LocalHost, QObject *parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>" (or the given host name) with the path.
    QString endpoint(const QString &host = QStringLiteral("127.0.0.1"), const QString &path = {}) const;

    // The answer to every later request. Extra header lines end in "\r\n".
    void respond(int status, QByteArray body, QByteArray extraHeaders = {});
    // Accepts and reads requests but never answers them.
    void stayQuiet() { m_quiet = true; }

    int connectionCount() const { return m_connectionCount; }
    const QList<Request> &requests() const { return m_requests; }

private:
    void accept();
    void read(QTcpSocket *socket);

    QTcpServer m_server;
    QByteArray m_response;
    bool m_quiet = false;
    int m_connectionCount = 0;
    QList<Request> m_requests;
};
