#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class QDBusMessage;
class QDBusPendingCallWatcher;

// Questions to an element over the accessibility bus, and the answer to the
// count of its children: none when it did not answer.
QDBusMessage atspiAccessibleCall(const QString &service, const QString &path, const QString &method);
QDBusMessage atspiChildCountQuestion(const QString &service, const QString &path);
std::optional<int> atspiChildCountIn(const QDBusMessage &reply);

// Looks for the focused element below a window over the accessibility bus,
// without waiting for any answer: each element's state and child count are
// asked for at once, and its children by index as soon as the count comes,
// however late, so that an application that answers only in bursts gets a
// whole level of questions in each. Children are asked by index as libatspi
// asks for them on the way down: GTK 4.8's list of children and the indexes
// its elements tell need not agree with that. A pass covers at most
// `elementLimit` elements; a new pass drops what the last one still waits for.
class AtspiBusFocusWalk final : public QObject
{
    Q_OBJECT

public:
    AtspiBusFocusWalk(
        QDBusConnection bus, QString service, QString windowPath, int elementLimit, QObject *parent = nullptr);

    // Starts a pass from the window; an answer is waited for as long as `patience`.
    void startPass(std::chrono::milliseconds patience);

Q_SIGNALS:
    // Each told at a turn of its own, where the walk may be ended.
    // The focused element: the index in its parent of each element on the
    // way down from the window, its object path and its role.
    void found(const QList<int> &indexPath, const QString &path, quint32 role);
    // The pass asked every element it could without finding the focus.
    void passEnded();

private:
    // `indexPath`: the index of each element on the way down from the window to this one.
    void ask(const QString &path, const QList<int> &indexPath);
    void takeState(QDBusPendingCallWatcher *answer, const QString &path, const QList<int> &indexPath);
    void takeChildCount(QDBusPendingCallWatcher *answer, const QString &path, const QList<int> &indexPath);
    void takeChild(QDBusPendingCallWatcher *answer, const QList<int> &indexPath);
    void takeRole(QDBusPendingCallWatcher *answer, const QString &path, const QList<int> &indexPath);
    QDBusPendingCallWatcher *call(QDBusMessage message);
    QDBusPendingCallWatcher *callAccessible(
        const QString &path, const QString &method, const QVariantList &arguments = {});
    // An answer to a question of a pass that ended is of no use.
    bool isOfThisPass(QDBusPendingCallWatcher *answer) const;
    void settle(QDBusPendingCallWatcher *answer);

    QDBusConnection m_bus;
    const QString m_service;
    const QString m_windowPath;
    const int m_elementLimit;
    int m_elementsLeft = 0;
    int m_waiting = 0;
    std::chrono::milliseconds m_patience {0};
    // Owns the questions of the pass: they go with it.
    QPointer<QObject> m_pass;
};
