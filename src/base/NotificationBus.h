#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// Application-wide named notifications. Posting is allowed from any thread;
// receivers connected with a context object on the main thread get the
// notification there (queued when posted from elsewhere).
class NotificationBus final : public QObject
{
    Q_OBJECT

public:
    static NotificationBus &shared();

    void post(const QString &name, const QVariant &payload = {});

    // Calls `receiver(payload)` for each notification called `name`, on the
    // thread of `context`, until `context` is destroyed.
    template<typename Receiver>
    QMetaObject::Connection subscribe(const QString &name, const QObject *context, Receiver receiver)
    {
        return connect(this, &NotificationBus::posted, context,
                       [name, receiver = std::move(receiver)](const QString &posted, const QVariant &payload) {
                           if (posted == name)
                               receiver(payload);
                       });
    }

signals:
    void posted(const QString &name, const QVariant &payload);
};

// The names of the notifications the components exchange.
namespace Notifications {
inline const QString snippetsDidChange = QStringLiteral("VerbatixSnippetsDidChange");
inline const QString duplicateSnippet = QStringLiteral("vbxDuplicateSnippet");
inline const QString deleteSnippet = QStringLiteral("vbxDeleteSnippet");
inline const QString focusSearch = QStringLiteral("vbxFocusSearch");
inline const QString selectSnippetFromURL = QStringLiteral("vbxSelectSnippetFromURL");
} // namespace Notifications
