#pragma once

#include "platform/KeyboardLayout.h"

#include <QHash>

// The US layout, for tests: the character keys type their US characters and
// Space, Return, Tab and Escape their control characters. A test may give a
// key another character, or none, to stand for a different layout.
class FakeKeyboardLayout final : public KeyboardLayout
{
public:
    std::optional<QString> character(quint16 virtualKeyCode) override;

    void setCharacter(quint16 virtualKeyCode, std::optional<QString> character);

    // Native key codes know no key until the test names them.
    std::optional<quint16> virtualKeyCode(quint32 nativeKeyCode) override;
    void setVirtualKeyCode(quint32 nativeKeyCode, quint16 virtualKeyCode);

private:
    QHash<quint16, std::optional<QString>> m_overrides;
    QHash<quint32, quint16> m_virtualKeyCodes;
};
