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

private:
    QHash<quint16, std::optional<QString>> m_overrides;
};
