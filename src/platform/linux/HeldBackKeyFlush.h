#pragma once

#include <QEvent>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <chrono>
#include <deque>
#include <memory>

class QKeyEvent;

// Keeps typed keys in order with clicks while Qt's AT-SPI bridge holds them back.
//
// With the desktop's accessibility on and any accessibility listener on the
// desktop (Verbatix itself registers one), Qt's bridge takes every key event
// that reaches one of our windows, asks the registry whether an assistive
// tool consumes it, and posts a copy back to the window once the registry
// has answered. Clicks and shortcuts are not held back. The window hands the copy
// to whatever has the focus by then, so keys typed into one field just
// before a click on another used to land in the other one, and a shortcut
// typed right after text (Ctrl+Return in the fill-in panel) acted before the
// text had reached its field.
//
// So a click or a shortcut first delivers the keys still held back, to the focus
// they were typed into (the click has not moved it yet); the bridge's own
// copies of those keys are dropped when they come back. A screen reader
// keeps hearing and consuming keys as before, except that one a click or a
// shortcut follows within the registry's answer time is typed as well.
//
// Only keys the bridge holds back are ever delivered: the bridge is an
// application event filter, so a key counts as held back when no application
// filter let it through to the window (an application filter of this class,
// installed when the application is made, runs after the bridge's, which is
// installed once the accessibility bus answers). A key that reached the
// window, a widget or a filter of either is never typed again. Nor is one
// that another application filter swallowed before the bridge saw it: held-back
// keys are delivered only while the bridge is seen giving keys back, and a
// copy coming back settles the keys held back before it. What stays open: a key
// such a filter took whole (press and release) is typed by a click that
// follows before the bridge gives any later key back.
//
// The application calls beforeDelivery() and afterDelivery() around Qt's own
// delivery of every event. Main thread only; make it after the application
// object.
class HeldBackKeyFlush final
{
public:
    HeldBackKeyFlush();
    ~HeldBackKeyFlush();
    HeldBackKeyFlush(const HeldBackKeyFlush &) = delete;
    HeldBackKeyFlush &operator=(const HeldBackKeyFlush &) = delete;

    // False when the event is taken here and must not be delivered: the
    // bridge's copy of a key this class has delivered already.
    bool beforeDelivery(QObject *receiver, QEvent *event);
    void afterDelivery(QObject *receiver, QEvent *event);

private:
    class Passage;

    // What the bridge keeps of a key event when it copies it.
    struct Imprint
    {
        QEvent::Type type;
        int key;
        uint modifiers;
        quint32 scanCode;
        quint32 virtualKey;
        quint32 nativeModifiers;
        QString text;
        bool autoRepeat;
        bool operator==(const Imprint &) const = default;
    };
    struct HeldBackKey
    {
        QPointer<QWindow> window;
        Imprint imprint;
        std::unique_ptr<QKeyEvent> copy;
        std::chrono::steady_clock::time_point arrived;
        bool delivered = false;
    };

    static Imprint imprintOf(const QKeyEvent &event);
    void holdBack(QWindow &window, const QKeyEvent &event);
    bool isDeliveredCopy(QWindow &window, const QKeyEvent &event);
    void deliverHeldBackKeys();
    void forgetStale();

    std::deque<HeldBackKey> m_heldBack;
    // The spontaneous key event on its way to a window, and whether an
    // application filter let it through (else the bridge holds it back).
    QEvent *m_dispatched = nullptr;
    QObject *m_dispatchWindow = nullptr;
    bool m_passedFilters = false;
    // The bridge has given a held-back key back, and has not since left one
    // unanswered for long: without it, no key is taken for held back.
    bool m_bridgeAnswers = false;
    // The held-back key this class is delivering, which the bridge lets through.
    QEvent *m_ownDelivery = nullptr;
    std::unique_ptr<Passage> m_passage;
};
