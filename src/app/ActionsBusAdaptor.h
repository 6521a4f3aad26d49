#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <optional>

#include <QCoro/QCoroTask>

class VerbatixActions;

// The actions on the desktop bus, interface "com.corvenhale.Verbatix.Actions".
// Every method answers later (the library may still be loading, a script
// may run), so the bus never waits on the main thread. An entity travels as
// a{sv} with its six fields; "" stands for an absent optional text. Failures
// are the errors "com.corvenhale.Verbatix.Error.<case>" with the sentence to
// show; an id that is not a UUID, and a text over the links' longest
// parameter value (the ids together count as one text), are
// org.freedesktop.DBus.Error.InvalidArgs, naming the argument, never its text.
//
// The session bus admits only the user's own processes, which can read the
// library files anyway: the methods check no caller.
class ActionsBusAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.corvenhale.Verbatix.Actions")

public:
    static inline const QString errorPrefix = QStringLiteral("com.corvenhale.Verbatix.Error.");

    // `parent` is the object exported on `connection`.
    ActionsBusAdaptor(VerbatixActions &actions, QDBusConnection connection, QObject *parent);

public slots:
    QString ExpandSnippet(
        const QString &snippetId, const QString &abbreviation, bool pasteIntoActiveApp, const QDBusMessage &message);
    QVariantMap CreateSnippet(const QString &abbreviation, const QString &label, const QString &content,
        const QString &groupName, const QDBusMessage &message);
    QList<QVariantMap> SearchSnippets(const QString &query, int limit, const QDBusMessage &message);
    QString GetClipboardHistoryItem(int slot, const QDBusMessage &message);
    QList<QVariantMap> EntitiesForIds(const QStringList &ids, const QDBusMessage &message);
    QList<QVariantMap> EntitiesMatching(const QString &text, const QDBusMessage &message);
    QList<QVariantMap> SuggestedEntities(const QDBusMessage &message);

private:
    // Answers the request once the reply is ready.
    void replyLater(const QDBusMessage &request, QCoro::Task<QDBusMessage> reply);
    void refuseId(const QDBusMessage &request);
    // Answers with the refusal when an argument, named, is over the bound.
    bool refusedOversized(const QDBusMessage &request, std::optional<QString> argument);

    VerbatixActions &m_actions;
    QDBusConnection m_connection;
    // Gives the memory of refused oversized texts back to the system once
    // they are freed, after the turn that refused them.
    QTimer m_returnMemory;
};
