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

class ActionsBusForwarder;

// The actions on the desktop bus, interface "com.corvenhale.Verbatix.Actions".
// It lives on a thread of its own, where the bus delivers the calls: an id
// that is not a UUID, or a text over the links' longest parameter value (the
// ids together count as one text), is refused there as
// org.freedesktop.DBus.Error.InvalidArgs, naming the argument, never its
// text, so that no outside text of any size reaches the main thread. Every
// other call goes to the actions on the main thread and is answered when
// they are done (the library may still be loading, a script may run); see
// ActionsBusReplies for the answers' form.
//
// A call too large to decode never reaches it (ActionsBusGate refuses it
// first). A refused call's arguments are freed on the bus threads, in the
// arenas where they were decoded: many ids are many small texts, which glibc
// would keep. Once a burst of refusals is over, this thread hands them back
// to the system; the main thread, whose own arena is walked only briefly,
// goes on meanwhile.
//
// The session bus admits only the user's own processes, which can read the
// library files anyway: the methods check no caller.
class ActionsBusAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.corvenhale.Verbatix.Actions")

public:
    // `parent` is the object exported on `connection`.
    ActionsBusAdaptor(ActionsBusForwarder &forwarder, QDBusConnection connection, QObject *parent);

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
    void refuseId(const QDBusMessage &request);
    // Answers with the refusal when an argument, named, is over the bound.
    bool refusedOversized(const QDBusMessage &request, std::optional<QString> argument);

    ActionsBusForwarder &m_forwarder;
    QDBusConnection m_connection;
    QTimer m_freedMemoryRelease;
};
