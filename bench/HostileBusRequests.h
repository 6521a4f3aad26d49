#pragma once

#include "app/ExternalInputLimits.h"

#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>

// Ten-megabyte texts to every action on the session bus, a million ids, and
// the longest texts they accept to expand, search and match, as another
// program of the user's could send them. The messages are made only where they are sent,
// so that a benchmark naming them holds none of their memory.
namespace HostileBusRequests {

struct Request
{
    const char *name;
    const char *method;
    QVariantList (*arguments)();
};

inline QString huge()
{
    return QString(10 * 1024 * 1024, u'x');
}

// A million snippet ids, each a valid UUID: a message of some 41 MB.
inline QStringList millionIds()
{
    QStringList ids;
    ids.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        ids << QUuid::createUuid().toString(QUuid::WithoutBraces);
    return ids;
}

inline QString longest()
{
    return QString(ExternalInputLimits::maxTextLength, u'x');
}

inline const QList<Request> &all()
{
    static const QList<Request> requests {
        {"expand_huge_abbreviation", "ExpandSnippet",
            [] {
                return QVariantList {QString(), huge(), false};
            }},
        {"expand_huge_id", "ExpandSnippet",
            [] {
                return QVariantList {huge(), QString(), false};
            }},
        {"create_huge", "CreateSnippet",
            [] {
                return QVariantList {huge(), huge(), huge(), huge()};
            }},
        {"search_huge", "SearchSnippets",
            [] {
                return QVariantList {huge(), 100};
            }},
        {"match_huge", "EntitiesMatching", [] { return QVariantList {huge()}; }},
        {"entities_for_a_million_ids", "EntitiesForIds", [] { return QVariantList {millionIds()}; }},
        {"expand_longest", "ExpandSnippet",
            [] {
                return QVariantList {QString(), longest(), false};
            }},
        {"expand_longest_with_arguments", "ExpandSnippet",
            [] {
                return QVariantList {QString(), longest().chopped(2) + QStringLiteral("<a"), false};
            }},
        {"search_longest", "SearchSnippets",
            [] {
                return QVariantList {longest(), 100};
            }},
        {"match_longest", "EntitiesMatching", [] { return QVariantList {longest()}; }},
    };
    return requests;
}

inline QDBusMessage message(const Request &request)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.corvenhale.Verbatix"),
        QStringLiteral("/com/corvenhale/Verbatix"), QStringLiteral("com.corvenhale.Verbatix.Actions"),
        QLatin1StringView(request.method));
    call.setArguments(request.arguments());
    return call;
}

} // namespace HostileBusRequests
