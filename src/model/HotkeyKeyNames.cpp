#include "model/HotkeyKeyNames.h"

#include "base/Graphemes.h"
#include "base/UnicodeText.h"
#include "platform/KeyEvent.h"
#include "platform/KeyboardLayout.h"

#include <array>
#include <string_view>

namespace {

// The unshifted key of each shifted US symbol.
constexpr std::array<std::pair<char16_t, char16_t>, 21> shiftedSymbols{{
    {u'!', u'1'}, {u'@', u'2'}, {u'#', u'3'}, {u'$', u'4'}, {u'%', u'5'}, {u'^', u'6'}, {u'&', u'7'},
    {u'*', u'8'}, {u'(', u'9'}, {u')', u'0'}, {u'_', u'-'}, {u'+', u'='}, {u'{', u'['}, {u'}', u']'},
    {u'|', u'\\'}, {u':', u';'}, {u'"', u'\''}, {u'<', u','}, {u'>', u'.'}, {u'?', u'/'}, {u'~', u'`'},
}};

constexpr std::array<quint16, 12> functionKeyCodes{122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};

struct NamedKey
{
    const char16_t *name;
    quint16 keyCode;
};

constexpr std::array<NamedKey, 6> namedKeys{{
    {u"space", VirtualKeyCode::space},
    {u"return", VirtualKeyCode::returnKey},
    {u"enter", VirtualKeyCode::returnKey},
    {u"tab", VirtualKeyCode::tab},
    {u"escape", VirtualKeyCode::escape},
    {u"esc", VirtualKeyCode::escape},
}};

QString unshifted(QString name)
{
    if (name.size() == 1) {
        for (const auto &[shifted, base] : shiftedSymbols) {
            if (name[0] == shifted)
                return QString(QChar(base));
        }
    }
    return name;
}

QString functionKeyName(qsizetype number)
{
    return QStringLiteral("f%1").arg(number);
}

bool isLetterOrDigit(char32_t scalar)
{
    return (scalar >= U'a' && scalar <= U'z') || (scalar >= U'0' && scalar <= U'9');
}

} // namespace

namespace HotkeyKeyNames {

std::optional<quint16> keyCode(QStringView keyName)
{
    const QString name = unshifted(UnicodeText::toLower(keyName));
    if (Graphemes::count(name) == 1) {
        // A letter or digit decides by its first scalar, marks after it
        // notwithstanding; punctuation must match exactly.
        const char32_t first = name.toUcs4().constFirst();
        if (isLetterOrDigit(first))
            return KeyboardLayout::usAnsiKeyCode(first);
        if (name.size() == 1)
            return KeyboardLayout::usAnsiKeyCode(name[0].unicode());
    }
    for (const NamedKey &key : namedKeys) {
        if (name == QStringView(key.name))
            return key.keyCode;
    }
    for (qsizetype number = 1; number <= qsizetype(functionKeyCodes.size()); ++number) {
        if (name == functionKeyName(number))
            return functionKeyCodes[number - 1];
    }
    return std::nullopt;
}

const QStringList &supportedKeyNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (char16_t letter = u'a'; letter <= u'z'; ++letter)
            list << QString(QChar(letter));
        for (char16_t digit = u'0'; digit <= u'9'; ++digit)
            list << QString(QChar(digit));
        for (const char16_t punctuation : std::u16string_view(u"-=[]\\;',./`"))
            list << QString(QChar(punctuation));
        list << QStringLiteral("space") << QStringLiteral("return") << QStringLiteral("tab")
             << QStringLiteral("escape");
        for (qsizetype number = 1; number <= qsizetype(functionKeyCodes.size()); ++number)
            list << functionKeyName(number);
        return list;
    }();
    return names;
}

const QHash<quint16, QString> &keyNamesByKeyCode()
{
    static const QHash<quint16, QString> names = [] {
        QHash<quint16, QString> table;
        for (const QString &name : supportedKeyNames()) {
            const std::optional<quint16> code = keyCode(name);
            if (code && !table.contains(*code))
                table.insert(*code, name);
        }
        return table;
    }();
    return names;
}

} // namespace HotkeyKeyNames
