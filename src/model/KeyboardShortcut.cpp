#include "model/KeyboardShortcut.h"

#include "model/HotkeyKeyNames.h"

#include "base/Graphemes.h"
#include "base/UnicodeText.h"
#include "platform/KeyboardLayout.h"

#include <QCoreApplication>

namespace {

enum class NamedKey { Space, Return, Tab, Escape };

// "return"/"enter" and "escape"/"esc" are the same keys everywhere.
std::optional<NamedKey> namedKey(QStringView lowerKey)
{
    if (lowerKey == u"space")
        return NamedKey::Space;
    if (lowerKey == u"return" || lowerKey == u"enter")
        return NamedKey::Return;
    if (lowerKey == u"tab")
        return NamedKey::Tab;
    if (lowerKey == u"escape" || lowerKey == u"esc")
        return NamedKey::Escape;
    return std::nullopt;
}

// The number of "f1" to "f12", or none for any other text ("f13", "f0", "fx").
std::optional<int> functionKeyNumber(QStringView lowerKey)
{
    if (lowerKey.size() < 2 || !lowerKey.startsWith(u'f'))
        return std::nullopt;
    const QStringView digits = lowerKey.sliced(1);
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int number = digits.toInt(&ok);
    if (!ok || number < 1 || number > 12)
        return std::nullopt;
    return number;
}

// Upper case, unless that changes the number of characters ("ß" stays "ß").
QString upperCasedKeepingLength(const QString &text)
{
    const QString upper = UnicodeText::toUpper(text);
    return Graphemes::count(upper) == Graphemes::count(text) ? upper : text;
}

bool isShowableCharacter(const QString &text)
{
    return Graphemes::count(text) == 1 && !UnicodeText::isWhitespace(text.toUcs4().constFirst())
        && !UnicodeText::containsControl(text);
}

// Qt names a character key by its upper-case form, as menus show it.
std::optional<Qt::Key> characterKey(const QString &character)
{
    const QList<uint> scalars = character.toUcs4();
    if (scalars.size() != 1)
        return std::nullopt;
    return Qt::Key(QChar::toUpper(char32_t(scalars.constFirst())));
}

} // namespace

std::optional<KeyboardShortcut> KeyboardShortcut::fromKeyEvent(quint16 keyCode, quint64 modifierFlags)
{
    const auto name = HotkeyKeyNames::keyNamesByKeyCode().constFind(keyCode);
    if (name == HotkeyKeyNames::keyNamesByKeyCode().constEnd())
        return std::nullopt;
    return KeyboardShortcut{*name, modifierFlags & ModifierFlags::Meaningful};
}

std::optional<QString> KeyboardShortcut::currentLayoutCharacter(quint16 keyCode)
{
    if (const std::shared_ptr<KeyboardLayout> layout = KeyboardLayout::current())
        return layout->character(keyCode);
    return std::nullopt;
}

QString KeyboardShortcut::layoutKeyName(const CharacterForKeyCode &characterForKeyCode) const
{
    const QString lower = UnicodeText::toLower(key);
    if (namedKey(lower) || functionKeyNumber(lower))
        return lower;
    const std::optional<quint16> code = HotkeyKeyNames::keyCode(key);
    if (!code)
        return lower;
    const std::optional<QString> character = characterForKeyCode(*code);
    if (!character)
        return lower;
    const QString lowerCharacter = UnicodeText::toLower(*character);
    return isShowableCharacter(lowerCharacter) ? lowerCharacter : lower;
}

QString KeyboardShortcut::keyDisplayName(const CharacterForKeyCode &characterForKeyCode) const
{
    // Linux desktops show keys by their names, the way they are spoken.
    return spokenKeyName(characterForKeyCode);
}

QString KeyboardShortcut::displayString(const CharacterForKeyCode &characterForKeyCode) const
{
    return ModifierFlags::displayPrefix(modifiers) + keyDisplayName(characterForKeyCode);
}

QString KeyboardShortcut::spokenKeyName(const CharacterForKeyCode &characterForKeyCode) const
{
    if (const std::optional<NamedKey> named = namedKey(UnicodeText::toLower(key))) {
        switch (*named) {
        case NamedKey::Space:
            return QCoreApplication::translate("KeyboardShortcut", "Space");
        case NamedKey::Return:
            return QCoreApplication::translate("KeyboardShortcut", "Return");
        case NamedKey::Tab:
            return QCoreApplication::translate("KeyboardShortcut", "Tab");
        case NamedKey::Escape:
            return QCoreApplication::translate("KeyboardShortcut", "Escape");
        }
    }
    return upperCasedKeepingLength(layoutKeyName(characterForKeyCode));
}

QString KeyboardShortcut::accessibilityDescription(const CharacterForKeyCode &characterForKeyCode) const
{
    return ModifierFlags::spokenPrefix(modifiers) + spokenKeyName(characterForKeyCode);
}

std::optional<Qt::Key> KeyboardShortcut::keyEquivalent(const CharacterForKeyCode &characterForKeyCode) const
{
    const QString lower = UnicodeText::toLower(key);
    if (const std::optional<NamedKey> named = namedKey(lower)) {
        switch (*named) {
        case NamedKey::Space:
            return Qt::Key_Space;
        case NamedKey::Return:
            return Qt::Key_Return;
        case NamedKey::Tab:
            return Qt::Key_Tab;
        case NamedKey::Escape:
            return Qt::Key_Escape;
        }
    }
    if (const std::optional<int> number = functionKeyNumber(lower))
        return Qt::Key(Qt::Key_F1 + *number - 1);
    const QString name = layoutKeyName(characterForKeyCode);
    if (Graphemes::count(name) != 1)
        return std::nullopt;
    return characterKey(name);
}

std::optional<QKeyCombination> KeyboardShortcut::menuShortcut(const CharacterForKeyCode &characterForKeyCode) const
{
    const std::optional<Qt::Key> keyEquivalent = this->keyEquivalent(characterForKeyCode);
    if (!keyEquivalent)
        return std::nullopt;
    Qt::KeyboardModifiers qtModifiers;
    if (modifiers & ModifierFlags::Command)
        qtModifiers |= Qt::MetaModifier;
    if (modifiers & ModifierFlags::Control)
        qtModifiers |= Qt::ControlModifier;
    if (modifiers & ModifierFlags::Option)
        qtModifiers |= Qt::AltModifier;
    if (modifiers & ModifierFlags::Shift)
        qtModifiers |= Qt::ShiftModifier;
    return QKeyCombination(qtModifiers, *keyEquivalent);
}
