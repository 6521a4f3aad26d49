#include "expansion/TrailingKeyWatcher.h"

#include <utility>

TrailingKeyWatcher::TrailingKeyWatcher(KeyboardMonitor *monitor, QObject *parent)
    : QObject(parent)
    , m_monitor(monitor)
{
    if (!monitor)
        return;
    connect(monitor, &KeyboardMonitor::keyPressed, this, [this](const QString &text) { record(text); });
    connect(
        monitor, &KeyboardMonitor::specialKeyPressed, this, [this](KeyboardMonitor::SpecialKey key) { record(key); });
}

std::optional<int> TrailingKeyWatcher::start(const QString &carried)
{
    if (!m_monitor)
        return std::nullopt;
    if (m_current) {
        if (m_waiting)
            return std::nullopt;
        m_waiting = ++m_lastDecision;
        m_waitingText.clear();
        return m_waiting;
    }
    endTrailing();
    m_typedBefore.clear();
    m_typedBeforeMark.reset();
    m_current = ++m_lastDecision;
    m_trailing = true;
    if (!carried.isEmpty())
        m_keys.append(carried);
    return m_current;
}

void TrailingKeyWatcher::stop(int decision)
{
    if (m_waiting == decision) {
        m_waiting.reset();
        return;
    }
    if (m_current != decision)
        return;
    if (!m_waiting) {
        endTrailing();
        m_current.reset();
        emit watchEnded();
        return;
    }
    // The running insertion's keys still on their way count as its own.
    m_monitor->drain();
    endTrailing();
    m_current = std::exchange(m_waiting, std::nullopt);
    m_trailing = true;
    if (!m_waitingText.isEmpty())
        m_keys.append(std::exchange(m_waitingText, QString()));
    emit watchEnded();
}

void TrailingKeyWatcher::catchUp()
{
    if (m_monitor)
        m_monitor->drain();
}

void TrailingKeyWatcher::endTrailing()
{
    m_trailing = false;
    m_keys.clear();
    m_seenOwnKeys.clear();
}

void TrailingKeyWatcher::record(const Key &key)
{
    if (m_trailing)
        m_keys.append(key);
    if (!m_waiting)
        return;
    if (const auto *typed = std::get_if<QString>(&key))
        m_waitingText += *typed;
    else if (std::get<KeyboardMonitor::SpecialKey>(key) == KeyboardMonitor::SpecialKey::space)
        m_waitingText += QLatin1Char(' ');
}

QString TrailingKeyWatcher::takeTrailingText(const OwnKeys &ownKeysSent)
{
    return takeTyped(ownKeysSent, Until::now);
}

QString TrailingKeyWatcher::takeTextTypedBeforeOwnKeys(const OwnKeys &ownKeysSent)
{
    return takeTyped(ownKeysSent, Until::lastOwnKey);
}

QString TrailingKeyWatcher::takeTyped(const OwnKeys &ownKeysSent, Until until)
{
    if (!m_trailing)
        return {};
    m_monitor->drain();
    const auto allOwnKeysSeen = [&] {
        for (auto sent = ownKeysSent.cbegin(); sent != ownKeysSent.cend(); ++sent) {
            if (m_seenOwnKeys.value(sent.key()) < sent.value())
                return false;
        }
        return true;
    };
    QString text;
    qsizetype taken = 0;
    for (; taken < m_keys.size(); ++taken) {
        if (until == Until::lastOwnKey && allOwnKeysSeen())
            break;
        const Key &key = m_keys[taken];
        if (const auto *typed = std::get_if<QString>(&key)) {
            text += *typed;
            continue;
        }
        const auto special = std::get<KeyboardMonitor::SpecialKey>(key);
        if (m_seenOwnKeys.value(special) < ownKeysSent.value(special)) {
            ++m_seenOwnKeys[special];
        } else if (special == KeyboardMonitor::SpecialKey::space) {
            text += QLatin1Char(' ');
        } else {
            // The user's own key: what follows is no longer trailing text.
            endTrailing();
            return text;
        }
    }
    m_keys.remove(0, taken);
    return text;
}

void TrailingKeyWatcher::markTypedBefore(int decision)
{
    if (m_current != decision || m_typedBeforeMark)
        return;
    m_typedBefore += takeTrailingText({});
    m_typedBeforeMark = m_typedBefore.size();
}

QString TrailingKeyWatcher::takeTypedBefore(int decision, qsizetype typedElsewhere)
{
    if (m_current != decision)
        return {};
    const QString typed = std::exchange(m_typedBefore, QString()) + takeTrailingText({});
    const qsizetype mark = std::exchange(m_typedBeforeMark, std::nullopt).value_or(typed.size());
    stop(decision);
    return typed.left(qBound<qsizetype>(0, typed.size() - typedElsewhere, mark));
}
