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

void TrailingKeyWatcher::start()
{
    m_keys.clear();
    m_seenBackspaces = 0;
    m_seenResets = 0;
    m_watching = m_monitor != nullptr;
}

void TrailingKeyWatcher::stop()
{
    m_watching = false;
    m_keys.clear();
}

void TrailingKeyWatcher::record(const Key &key)
{
    if (m_watching)
        m_keys.append(key);
}

QString TrailingKeyWatcher::takeTrailingText(int ownBackspaces, int ownResets)
{
    if (!m_watching)
        return {};
    m_monitor->drain();
    QString text;
    for (const Key &key : std::exchange(m_keys, {})) {
        if (const auto *typed = std::get_if<QString>(&key)) {
            text += *typed;
            continue;
        }
        const auto special = std::get<KeyboardMonitor::SpecialKey>(key);
        if (special == KeyboardMonitor::SpecialKey::space)
            text += QLatin1Char(' ');
        else if (special == KeyboardMonitor::SpecialKey::backspace && m_seenBackspaces < ownBackspaces)
            ++m_seenBackspaces;
        else if (special == KeyboardMonitor::SpecialKey::escape && m_seenResets < ownResets)
            ++m_seenResets;
        else {
            stop();
            break;
        }
    }
    return text;
}
