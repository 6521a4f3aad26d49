#include "providers/OllamaEndpoint.h"

#include "base/UnicodeText.h"

namespace {

const QString pinnedHostName = QStringLiteral("localhost");
const QString ipv4Loopback = QStringLiteral("127.0.0.1");
const QString ipv6Loopback = QStringLiteral("::1");

bool isLoopbackHost(const QString &host)
{
    QString bare = host.toLower();
    while (bare.startsWith(QLatin1Char('[')))
        bare.remove(0, 1);
    while (bare.endsWith(QLatin1Char(']')))
        bare.chop(1);
    return bare == ipv4Loopback || bare == pinnedHostName || bare == ipv6Loopback;
}

// The host as the text spells it; QUrl gives it lower-cased and decoded.
// An IPv6 address is given without its brackets, as QUrl gives it.
QString hostAsWritten(QStringView text, const QUrl &url)
{
    const qsizetype schemeEnd = text.indexOf(u"//");
    if (schemeEnd < 0)
        return url.host();
    QStringView authority = text.sliced(schemeEnd + 2);
    for (const char16_t end : {u'/', u'?', u'#'}) {
        if (const qsizetype at = authority.indexOf(QChar(end)); at >= 0)
            authority = authority.first(at);
    }
    authority = authority.sliced(authority.lastIndexOf(u'@') + 1);
    QStringView host = authority;
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        host = close > 0 ? authority.sliced(1, close - 1) : QStringView();
    } else if (const qsizetype colon = authority.lastIndexOf(u':'); colon >= 0) {
        host = authority.first(colon);
    }
    return host.isEmpty() ? url.host() : host.toString();
}

QNetworkRequest postTo(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

bool isWebScheme(const QString &scheme)
{
    const QString lower = scheme.toLower();
    return lower == QLatin1String("http") || lower == QLatin1String("https");
}

} // namespace

std::variant<OllamaEndpoint, AIServiceError> OllamaEndpoint::parse(QStringView text)
{
    const QString trimmed = UnicodeText::trimmedWhitespace(text);
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return AIServiceError::invalidEndpointURL(trimmed);
    if (!isWebScheme(url.scheme()) || !isLoopbackHost(url.host()))
        return AIServiceError::nonLocalEndpointRejected(hostAsWritten(trimmed, url));
    return OllamaEndpoint(url);
}

bool OllamaEndpoint::isLocal(QStringView text)
{
    return std::holds_alternative<OllamaEndpoint>(parse(text));
}

QList<QNetworkRequest> OllamaEndpoint::generateRequests() const
{
    QUrl url = m_url;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QLatin1String("api/generate"));
    if (url.host().compare(pinnedHostName, Qt::CaseInsensitive) != 0)
        return {postTo(url)};

    // The server still sees the name the user wrote, and TLS checks it.
    const int port = url.port();
    const QByteArray hostHeader
        = (port < 0 ? pinnedHostName : pinnedHostName + QLatin1Char(':') + QString::number(port)).toLatin1();
    QList<QNetworkRequest> requests;
    for (const QString &address : {ipv4Loopback, ipv6Loopback}) {
        url.setHost(address);
        QNetworkRequest request = postTo(url);
        request.setRawHeader("Host", hostHeader);
        request.setPeerVerifyName(pinnedHostName);
        requests.append(request);
    }
    return requests;
}
