#include "platform/linux/AtspiBusFocusWalk.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QTimer>

#include <atspi/atspi-constants.h>

#include <utility>

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

bool isAnswered(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

} // namespace

QDBusMessage atspiAccessibleCall(const QString &service, const QString &path, const QString &method)
{
    return QDBusMessage::createMethodCall(service, path, accessibleInterface, method);
}

QDBusMessage atspiChildCountQuestion(const QString &service, const QString &path)
{
    QDBusMessage count = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    count << accessibleInterface << QStringLiteral("ChildCount");
    return count;
}

std::optional<int> atspiChildCountIn(const QDBusMessage &reply)
{
    if (!isAnswered(reply))
        return std::nullopt;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toInt();
}

AtspiBusFocusWalk::AtspiBusFocusWalk(
    QDBusConnection bus, QString service, QString windowPath, int elementLimit, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_service(std::move(service))
    , m_windowPath(std::move(windowPath))
    , m_elementLimit(elementLimit)
{ }

void AtspiBusFocusWalk::startPass(std::chrono::milliseconds patience)
{
    delete m_pass;
    m_pass = new QObject(this);
    m_patience = patience;
    m_elementsLeft = m_elementLimit - 1;
    m_waiting = 0;
    ask(m_windowPath, {});
}

QDBusPendingCallWatcher *AtspiBusFocusWalk::call(QDBusMessage message)
{
    ++m_waiting;
    return new QDBusPendingCallWatcher(m_bus.asyncCall(message, int(m_patience.count())), m_pass);
}

QDBusPendingCallWatcher *AtspiBusFocusWalk::callAccessible(
    const QString &path, const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = atspiAccessibleCall(m_service, path, method);
    message.setArguments(arguments);
    return call(message);
}

bool AtspiBusFocusWalk::isOfThisPass(QDBusPendingCallWatcher *answer) const
{
    return m_pass && answer->parent() == m_pass;
}

void AtspiBusFocusWalk::settle(QDBusPendingCallWatcher *answer)
{
    answer->deleteLater();
    if (--m_waiting == 0)
        QTimer::singleShot(0, this, [this] { emit passEnded(); });
}

void AtspiBusFocusWalk::ask(const QString &path, const QList<int> &indexPath)
{
    connect(callAccessible(path, QStringLiteral("GetState")), &QDBusPendingCallWatcher::finished, m_pass.data(),
        [this, path, indexPath](QDBusPendingCallWatcher *answer) { takeState(answer, path, indexPath); });
    connect(call(atspiChildCountQuestion(m_service, path)), &QDBusPendingCallWatcher::finished, m_pass.data(),
        [this, path, indexPath](QDBusPendingCallWatcher *answer) { takeChildCount(answer, path, indexPath); });
}

void AtspiBusFocusWalk::takeState(QDBusPendingCallWatcher *answer, const QString &path, const QList<int> &indexPath)
{
    if (!isOfThisPass(answer))
        return;
    const QDBusMessage reply = answer->reply();
    const QList<quint32> states
        = isAnswered(reply) ? qdbus_cast<QList<quint32>>(reply.arguments().constFirst()) : QList<quint32>();
    if (!indexPath.isEmpty() && (states.value(0) & (1u << ATSPI_STATE_FOCUSED))) {
        connect(callAccessible(path, QStringLiteral("GetRole")), &QDBusPendingCallWatcher::finished, m_pass.data(),
            [this, path, indexPath](QDBusPendingCallWatcher *role) { takeRole(role, path, indexPath); });
    }
    settle(answer);
}

void AtspiBusFocusWalk::takeChildCount(
    QDBusPendingCallWatcher *answer, const QString &path, const QList<int> &indexPath)
{
    if (!isOfThisPass(answer))
        return;
    const QDBusMessage reply = answer->reply();
    const int children = atspiChildCountIn(reply).value_or(0);
    for (int index = 0; index < children && m_elementsLeft > 0; ++index, --m_elementsLeft) {
        connect(callAccessible(path, QStringLiteral("GetChildAtIndex"), {index}), &QDBusPendingCallWatcher::finished,
            m_pass.data(), [this, childPath = QList<int>(indexPath) << index](QDBusPendingCallWatcher *child) {
                takeChild(child, childPath);
            });
    }
    settle(answer);
}

void AtspiBusFocusWalk::takeChild(QDBusPendingCallWatcher *answer, const QList<int> &indexPath)
{
    if (!isOfThisPass(answer))
        return;
    const QDBusMessage reply = answer->reply();
    if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("(so)")) {
        QString service;
        QDBusObjectPath path;
        const QDBusArgument reference = reply.arguments().constFirst().value<QDBusArgument>();
        reference.beginStructure();
        reference >> service >> path;
        reference.endStructure();
        // An element of another application (an embedded one) is no
        // element of this window's own.
        if (service == m_service)
            ask(path.path(), indexPath);
    }
    settle(answer);
}

void AtspiBusFocusWalk::takeRole(QDBusPendingCallWatcher *answer, const QString &path, const QList<int> &indexPath)
{
    if (!isOfThisPass(answer))
        return;
    const QDBusMessage reply = answer->reply();
    // Without its role a field might be a password field: not found.
    if (!isAnswered(reply)) {
        settle(answer);
        return;
    }
    // Ends the pass: the rest of its answers are of no use.
    m_pass->deleteLater();
    m_pass = nullptr;
    const quint32 role = reply.arguments().constFirst().toUInt();
    QTimer::singleShot(0, this, [this, indexPath, path, role] { emit found(indexPath, path, role); });
}
