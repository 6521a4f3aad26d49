#include "expansion/TrailingKeyWatcher.h"

#include <algorithm>
#include <utility>

TrailingKeyWatcher::TrailingKeyWatcher(KeyboardMonitor *monitor, PointerClickMonitorFactory clicks, QObject *parent)
    : QObject(parent)
    , m_monitor(monitor)
    , m_clicks(std::move(clicks))
{ }

// Without a current decision no key is kept: the watcher hears the keys
// only while there is one, and the keys typed meanwhile go to no one else.
void TrailingKeyWatcher::listen()
{
    connect(m_monitor, &KeyboardMonitor::keyPressed, this, [this](const QString &text) { record(text); });
    connect(
        m_monitor, &KeyboardMonitor::specialKeyPressed, this, [this](KeyboardMonitor::SpecialKey key) { record(key); });
    connect(m_monitor, &KeyboardMonitor::keyboardFocusMoved, this, [this](quint64 window) {
        m_focusMoves.append(window);
        record(FocusMove {window});
    });
}

std::optional<int> TrailingKeyWatcher::start(const QString &carried)
{
    if (!m_monitor)
        return std::nullopt;
    if (m_current) {
        m_waiting.append({++m_lastDecision, QString()});
        return m_lastDecision;
    }
    listen();
    endTrailing();
    m_panelWindow.reset();
    startWatchingMoves();
    m_current = ++m_lastDecision;
    m_trailing = true;
    if (!carried.isEmpty())
        m_keys.append(carried);
    return m_current;
}

void TrailingKeyWatcher::stop(int decision)
{
    const auto waiting = std::find_if(
        m_waiting.begin(), m_waiting.end(), [decision](const Waiting &entry) { return entry.decision == decision; });
    if (waiting != m_waiting.end()) {
        m_waiting.erase(waiting);
        return;
    }
    if (m_current != decision)
        return;
    m_panelWindow.reset();
    if (m_waiting.isEmpty()) {
        endTrailing();
        m_focusMoves.clear();
        m_clickMonitor.reset();
        m_current.reset();
        if (m_monitor)
            disconnect(m_monitor, nullptr, this, nullptr);
        emit watchEnded();
        return;
    }
    // The running insertion's keys still on their way count as its own.
    m_monitor->drain();
    endTrailing();
    startWatchingMoves();
    const Waiting next = m_waiting.takeFirst();
    m_current = next.decision;
    m_trailing = true;
    if (!next.typed.isEmpty())
        m_keys.append(next.typed);
    emit watchEnded();
}

void TrailingKeyWatcher::catchUp()
{
    if (m_monitor)
        m_monitor->drain();
}

void TrailingKeyWatcher::startWatchingMoves()
{
    m_focusMoves.clear();
    m_clicked = false;
    if (m_clickMonitor || !m_clicks)
        return;
    // Clicks come in line with the keys, from the same recording.
    m_clickMonitor = m_clicks([this] { m_clicked = m_current.has_value(); });
}

void TrailingKeyWatcher::endTrailing()
{
    m_trailing = false;
    m_endedBy.reset();
    m_keys.clear();
}

void TrailingKeyWatcher::record(const Key &key)
{
    if (m_trailing)
        m_keys.append(key);
    const QString typed = typedText(key);
    for (Waiting &waiting : m_waiting)
        waiting.typed += typed;
}

QString TrailingKeyWatcher::typedText(const Key &key)
{
    if (const auto *text = std::get_if<QString>(&key))
        return *text;
    if (const auto *special = std::get_if<KeyboardMonitor::SpecialKey>(&key);
        special && *special == KeyboardMonitor::SpecialKey::space)
        return QStringLiteral(" ");
    return {};
}

QString TrailingKeyWatcher::takeTrailingText(OwnKeyLedger &ownKeys)
{
    return takeTyped(ownKeys, Until::now);
}

QString TrailingKeyWatcher::takeTextTypedBeforeOwnKeys(OwnKeyLedger &ownKeys)
{
    return takeTyped(ownKeys, Until::lastOwnKey);
}

QString TrailingKeyWatcher::takeTyped(OwnKeyLedger &ownKeys, Until until)
{
    using Reader = OwnKeyLedger::Reader;
    if (!m_trailing)
        return {};
    m_monitor->drain();
    QString text;
    qsizetype taken = 0;
    for (; taken < m_keys.size(); ++taken) {
        if (until == Until::lastOwnKey && !ownKeys.awaitsEcho(Reader::trailingText))
            break;
        const Key &key = m_keys[taken];
        if (std::holds_alternative<FocusMove>(key))
            continue;
        if (const auto *typed = std::get_if<QString>(&key)) {
            text += *typed;
            continue;
        }
        const auto special = std::get<KeyboardMonitor::SpecialKey>(key);
        if (ownKeys.takeEcho(Reader::trailingText, special))
            continue;
        if (special == KeyboardMonitor::SpecialKey::space) {
            text += QLatin1Char(' ');
            continue;
        }
        // The user's own key: what follows is no longer trailing text.
        endTrailing();
        m_endedBy = special;
        return text;
    }
    m_keys.remove(0, taken);
    return text;
}

void TrailingKeyWatcher::notePanelWindow(int decision, quint64 window)
{
    if (m_current == decision)
        m_panelWindow = window;
}

namespace {

// The characters typed into the panel before its first key that typed none.
qsizetype charactersTypedFirst(const QStringList &keys)
{
    qsizetype characters = 0;
    for (const QString &key : keys) {
        if (key.isEmpty())
            break;
        characters += key.size();
    }
    return characters;
}

} // namespace

// The display sent each key where its focus was when it took the key: the
// window the abbreviation was typed in had it until it moved to the panel.
// Keys that came back to that window after the panel had the keyboard land
// at its caret, unless a click brought the user back: it may have moved the
// caret. Not every window's taking of the focus is recorded (a GTK 3 window
// gives it to a child window of its own that the display tells no one of):
// keys the display sent while the panel seemed to have the focus, and that
// the panel never received, went to a window unknown, maybe that one.
TrailingKeyWatcher::TypedAroundPanel TrailingKeyWatcher::takeTypedAroundPanel(
    int decision, const QStringList &keysInPanel, const std::function<bool(quint64 focus)> &isTypedIn)
{
    if (m_current != decision)
        return {};
    if (m_trailing)
        m_monitor->drain();
    enum class Focus { typedIn, panel, elsewhere };
    Focus focus = Focus::typedIn;
    QString typed;
    TypedAroundPanel around;
    bool panelHadFocus = false;
    bool keyMovedOn = false;
    QStringList sentToPanel;
    for (const Key &key : std::as_const(m_keys)) {
        if (const auto *move = std::get_if<FocusMove>(&key)) {
            if (m_panelWindow == move->window)
                focus = Focus::panel;
            else
                focus = isTypedIn(move->window) ? Focus::typedIn : Focus::elsewhere;
            panelHadFocus = panelHadFocus || focus == Focus::panel;
            if (focus == Focus::typedIn && panelHadFocus && m_clicked)
                around.caretMayHaveMoved = true;
            continue;
        }
        if (focus == Focus::panel)
            sentToPanel.append(typedText(key));
        if (focus != Focus::typedIn || keyMovedOn)
            continue;
        const QString text = typedText(key);
        // What follows such a key is no longer typed on; where the focus
        // was never seen on the panel, the key may have been the panel's.
        keyMovedOn = text.isEmpty();
        typed += text;
    }
    // The panel may not have handled the last keys sent to it yet.
    const bool sentElsewhere = sentToPanel.mid(0, keysInPanel.size()) != keysInPanel;
    around.caretMayHaveMoved = around.caretMayHaveMoved || (panelHadFocus && (keyMovedOn || sentElsewhere));
    stop(decision);
    if (panelHadFocus)
        around.reachedWindow = typed;
    else
        around.reachedWindow = typed.left(qMax<qsizetype>(0, typed.size() - charactersTypedFirst(keysInPanel)));
    return around;
}
