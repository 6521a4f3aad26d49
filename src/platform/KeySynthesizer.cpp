#include "platform/KeySynthesizer.h"

#include <thread>

KeySynthesizer::~KeySynthesizer() = default;

bool KeySynthesizer::sendPresses(SyntheticKey key, qsizetype count, std::chrono::milliseconds apart)
{
    bool sent = true;
    for (qsizetype index = 0; index < count; ++index) {
        if (index > 0)
            std::this_thread::sleep_for(apart);
        sent = send(key, true) && sent;
        sent = send(key, false) && sent;
    }
    return sent;
}

QString syntheticKeyName(SyntheticKey key)
{
    switch (key) {
    case SyntheticKey::backspace:
        return QStringLiteral("BS");
    case SyntheticKey::tab:
        return QStringLiteral("Tab");
    case SyntheticKey::returnKey:
        return QStringLiteral("Return");
    case SyntheticKey::escape:
        return QStringLiteral("Esc");
    case SyntheticKey::space:
        return QStringLiteral("Space");
    case SyntheticKey::up:
        return QStringLiteral("Up");
    case SyntheticKey::down:
        return QStringLiteral("Down");
    case SyntheticKey::left:
        return QStringLiteral("Left");
    case SyntheticKey::right:
        return QStringLiteral("Right");
    case SyntheticKey::forwardDelete:
        return QStringLiteral("Del");
    case SyntheticKey::control:
        return QStringLiteral("Ctrl");
    case SyntheticKey::shift:
        return QStringLiteral("Shift");
    case SyntheticKey::v:
        return QStringLiteral("V");
    case SyntheticKey::insert:
        return QStringLiteral("Ins");
    }
    return {};
}
