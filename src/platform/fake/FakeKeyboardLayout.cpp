#include "platform/fake/FakeKeyboardLayout.h"

#include "platform/KeyEvent.h"

std::optional<QString> FakeKeyboardLayout::character(quint16 virtualKeyCode)
{
    if (const auto found = m_overrides.constFind(virtualKeyCode); found != m_overrides.constEnd())
        return *found;
    if (const std::optional<char32_t> character = usAnsiCharacter(virtualKeyCode))
        return QString::fromUcs4(&*character, 1);
    switch (virtualKeyCode) {
    case VirtualKeyCode::space:
        return QStringLiteral(" ");
    case VirtualKeyCode::returnKey:
        return QStringLiteral("\r");
    case VirtualKeyCode::tab:
        return QStringLiteral("\t");
    case VirtualKeyCode::escape:
        return QStringLiteral("\x1b");
    default:
        return std::nullopt;
    }
}

void FakeKeyboardLayout::setCharacter(quint16 virtualKeyCode, std::optional<QString> character)
{
    m_overrides.insert(virtualKeyCode, std::move(character));
}

std::optional<quint16> FakeKeyboardLayout::virtualKeyCode(quint32 nativeKeyCode)
{
    const auto found = m_virtualKeyCodes.constFind(nativeKeyCode);
    if (found == m_virtualKeyCodes.cend())
        return std::nullopt;
    return *found;
}

void FakeKeyboardLayout::setVirtualKeyCode(quint32 nativeKeyCode, quint16 virtualKeyCode)
{
    m_virtualKeyCodes.insert(nativeKeyCode, virtualKeyCode);
}
