#include "platform/linux/HeldBackKeyFlush.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The bridge gives the registry 100 ms and then posts the key anyway, so a
// key not back long after that was consumed by an assistive tool. Generous:
// forgetting a delivered key too early would type it twice.
constexpr std::chrono::seconds staleAfter {2};

// A window of widgets passes key events on to its focus widget; only such
// windows are ours to watch (a window of its own handles them itself).
QWindow *widgetWindow(QObject *receiver)
{
    if (!receiver->isWindowType())
        return nullptr;
    auto *window = static_cast<QWindow *>(receiver);
    return window->focusObject() != window ? window : nullptr;
}

// Not spontaneous, so that the bridge lets it through.
std::unique_ptr<QKeyEvent> copyOf(const QKeyEvent &event)
{
    auto copy = std::make_unique<QKeyEvent>(event.type(), event.key(), event.modifiers(), event.nativeScanCode(),
        event.nativeVirtualKey(), event.nativeModifiers(), event.text(), event.isAutoRepeat(), event.count(),
        event.device());
    copy->setTimestamp(event.timestamp());
    return copy;
}

} // namespace

// Sees a key once no application filter has taken it: installed first, it
// runs after every application filter installed later.
class HeldBackKeyFlush::Passage final : public QObject
{
public:
    explicit Passage(HeldBackKeyFlush &flush)
        : m_flush(flush)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event == m_flush.m_dispatched)
            m_flush.m_passedFilters = true;
        return false;
    }

private:
    HeldBackKeyFlush &m_flush;
};

HeldBackKeyFlush::HeldBackKeyFlush()
    : m_passage(std::make_unique<Passage>(*this))
{ }

HeldBackKeyFlush::~HeldBackKeyFlush() = default;

bool HeldBackKeyFlush::beforeDelivery(QObject *receiver, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // On its way from the window to a widget.
        if (event == m_dispatched)
            return true;
        QWindow *window = widgetWindow(receiver);
        if (!window || event == m_ownDelivery)
            return true;
        if (event->spontaneous()) {
            if (!m_dispatched) {
                m_dispatched = event;
                m_dispatchWindow = window;
                m_passedFilters = false;
            }
            return true;
        }
        return !isDeliveredCopy(*window, static_cast<const QKeyEvent &>(*event));
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (event->spontaneous() && receiver->isWindowType())
            deliverHeldBackKeys();
        return true;
    // Qt matches shortcuts before the bridge sees the key.
    case QEvent::Shortcut:
        deliverHeldBackKeys();
        return true;
    default:
        return true;
    }
}

void HeldBackKeyFlush::afterDelivery(QObject *receiver, QEvent *event)
{
    // Pointers compared only: the delivery may have deleted the receiver.
    if (event != m_dispatched || receiver != m_dispatchWindow)
        return;
    if (!m_passedFilters)
        holdBack(*static_cast<QWindow *>(receiver), static_cast<const QKeyEvent &>(*event));
    m_dispatched = nullptr;
    m_dispatchWindow = nullptr;
}

HeldBackKeyFlush::Imprint HeldBackKeyFlush::imprintOf(const QKeyEvent &event)
{
    return {event.type(), event.key(), event.modifiers().toInt(), event.nativeScanCode(), event.nativeVirtualKey(),
        event.nativeModifiers(), event.text(), event.isAutoRepeat()};
}

void HeldBackKeyFlush::holdBack(QWindow &window, const QKeyEvent &event)
{
    forgetStale();
    m_heldBack.push_back({&window, imprintOf(event), copyOf(event), std::chrono::steady_clock::now()});
}

// The bridge answers in the order it asked: a copy coming back settles the
// keys held back before it too, which an assistive tool consumed.
bool HeldBackKeyFlush::isDeliveredCopy(QWindow &window, const QKeyEvent &event)
{
    forgetStale();
    const Imprint imprint = imprintOf(event);
    const auto match = std::find_if(m_heldBack.begin(), m_heldBack.end(),
        [&](const HeldBackKey &held) { return held.window == &window && held.imprint == imprint; });
    if (match == m_heldBack.end())
        return false;
    m_bridgeAnswers = true;
    const bool delivered = match->delivered;
    m_heldBack.erase(m_heldBack.begin(), std::next(match));
    return delivered;
}

void HeldBackKeyFlush::deliverHeldBackKeys()
{
    forgetStale();
    if (!m_bridgeAnswers)
        return;
    // Copied out first: a delivered key may open a dialog whose own event
    // loop comes back here.
    std::vector<std::pair<QPointer<QWindow>, std::unique_ptr<QKeyEvent>>> due;
    for (HeldBackKey &held : m_heldBack) {
        if (held.delivered || !held.window)
            continue;
        held.delivered = true;
        due.emplace_back(held.window, copyOf(*held.copy));
    }
    for (auto &[window, key] : due) {
        if (!window)
            continue;
        QEvent *const outer = std::exchange(m_ownDelivery, key.get());
        QCoreApplication::sendEvent(window, key.get());
        m_ownDelivery = outer;
    }
}

void HeldBackKeyFlush::forgetStale()
{
    const auto now = std::chrono::steady_clock::now();
    while (!m_heldBack.empty() && now - m_heldBack.front().arrived > staleAfter) {
        // Never given back: the bridge may have stopped holding keys.
        if (!m_heldBack.front().delivered)
            m_bridgeAnswers = false;
        m_heldBack.pop_front();
    }
}
