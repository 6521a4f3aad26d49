#include "platform/fake/FakeKeyEventTap.h"

#include <utility>

FakeKeyEventTap::FakeKeyEventTap(QObject *parent)
    : KeyEventTap(parent)
{ }

void FakeKeyEventTap::pressKey(quint16 keyCode, const QString &characters, KeyModifiers modifiers)
{
    deliver(KeyEvent {KeyEvent::Type::KeyDown, keyCode, keyCode, modifiers, characters});
}

void FakeKeyEventTap::releaseKey(quint16 keyCode, KeyModifiers modifiers)
{
    deliver(KeyEvent {KeyEvent::Type::KeyUp, keyCode, keyCode, modifiers, {}});
}

void FakeKeyEventTap::queueKey(quint16 keyCode, const QString &characters, KeyModifiers modifiers)
{
    m_queued.append(KeyEvent {KeyEvent::Type::KeyDown, keyCode, keyCode, modifiers, characters});
}

void FakeKeyEventTap::queueFocus(quint64 window)
{
    m_queued.append(window);
}

void FakeKeyEventTap::drainSource()
{
    for (const std::variant<KeyEvent, quint64> &queued : std::exchange(m_queued, {})) {
        if (const auto *event = std::get_if<KeyEvent>(&queued))
            deliver(*event);
        else
            deliverFocus(std::get<quint64>(queued));
    }
}

bool FakeKeyEventTap::startSource()
{
    if (failsToStart)
        return false;
    ++startCount;
    return true;
}

void FakeKeyEventTap::stopSource()
{
    ++stopCount;
}

KeyEventTapFactory FakeKeyEventTapFactory::function()
{
    return [this]() -> std::unique_ptr<KeyEventTap> {
        if (failsToCreate)
            return nullptr;
        auto tap = std::make_unique<FakeKeyEventTap>();
        tap->failsToStart = tapsFailToStart;
        ++createdCount;
        lastTap = tap.get();
        return tap;
    };
}
