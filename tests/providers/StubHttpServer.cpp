#include "StubHttpServer.h"

#include <QTcpSocket>

namespace {

const QByteArray headerEnd = QByteArrayLiteral("\r\n\r\n");

// The request when the buffer holds all of it, head and body.
std::optional<StubHttpServer::Request> completeRequest(const QByteArray &buffer)
{
    const qsizetype headEnd = buffer.indexOf(headerEnd);
    if (headEnd < 0)
        return std::nullopt;
    StubHttpServer::Request request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    const qsizetype bodyStart = headEnd + headerEnd.size();
    if (buffer.size() - bodyStart < length)
        return std::nullopt;
    request.body = buffer.mid(bodyStart, length);
    return request;
}

} // namespace

StubHttpServer::StubHttpServer(const QHostAddress &address, QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &StubHttpServer::accept);
    m_server.listen(address);
    respond(200, QByteArrayLiteral("{}"));
}

QString StubHttpServer::endpoint(const QString &host, const QString &path) const
{
    return QStringLiteral("http://%1:%2%3").arg(host).arg(port()).arg(path);
}

void StubHttpServer::respond(int status, QByteArray body, QByteArray extraHeaders)
{
    m_response = "HTTP/1.1 " + QByteArray::number(status) + " Stub\r\nContent-Type: application/json\r\n"
        + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n"
        + body;
}

void StubHttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connectionCount;
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    }
}

void StubHttpServer::read(QTcpSocket *socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const std::optional<Request> request = completeRequest(buffer);
    if (!request)
        return;
    m_requests.append(*request);
    if (m_quiet)
        return;
    socket->write(m_response);
    socket->disconnectFromHost();
}
