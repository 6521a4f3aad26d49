#pragma once

#include "providers/AIServiceError.h"

#include <QList>
#include <QNetworkRequest>
#include <QStringView>
#include <QUrl>

#include <variant>

// The base address of the local model server, accepted only when it names
// this machine: scheme http or https and host 127.0.0.1, ::1 or localhost.
//
// The guard holds for the connection, not only for the text: "localhost" is
// never handed to the resolver but pinned to the loopback addresses, so an
// altered hosts file or resolver cannot send a prompt elsewhere; the
// requests it builds follow no redirect, and the client that sends them uses
// no proxy.
class OllamaEndpoint final
{
public:
    // Trims the text and parses it. A text that is no URL or has no host is
    // invalidEndpointURL; one that fails the guard is nonLocalEndpointRejected.
    static std::variant<OllamaEndpoint, AIServiceError> parse(QStringView text);
    static bool isLocal(QStringView text);

    // The POST of the generate call, one per address to try in turn: the
    // endpoint's path with "api/generate" appended, a JSON body, redirects
    // not followed. "localhost" gives 127.0.0.1 and then ::1, since a server
    // may listen on only one of them.
    QList<QNetworkRequest> generateRequests() const;

private:
    explicit OllamaEndpoint(QUrl url)
        : m_url(std::move(url))
    { }

    QUrl m_url;
};
