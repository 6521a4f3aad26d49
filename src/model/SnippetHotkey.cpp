#include "model/SnippetHotkey.h"

#include "model/ModifierFlags.h"
#include "model/StrictJson.h"

#include <QHash>

namespace {

const QHash<quint16, QString> &keyNames()
{
    static const QHash<quint16, QString> names{
        // letters
        {0, QStringLiteral("A")}, {1, QStringLiteral("S")}, {2, QStringLiteral("D")}, {3, QStringLiteral("F")},
        {4, QStringLiteral("H")}, {5, QStringLiteral("G")}, {6, QStringLiteral("Z")}, {7, QStringLiteral("X")},
        {8, QStringLiteral("C")}, {9, QStringLiteral("V")}, {11, QStringLiteral("B")}, {12, QStringLiteral("Q")},
        {13, QStringLiteral("W")}, {14, QStringLiteral("E")}, {15, QStringLiteral("R")}, {16, QStringLiteral("Y")},
        {17, QStringLiteral("T")}, {31, QStringLiteral("O")}, {32, QStringLiteral("U")}, {34, QStringLiteral("I")},
        {35, QStringLiteral("P")}, {37, QStringLiteral("L")}, {38, QStringLiteral("J")}, {40, QStringLiteral("K")},
        {45, QStringLiteral("N")}, {46, QStringLiteral("M")},
        // digits
        {18, QStringLiteral("1")}, {19, QStringLiteral("2")}, {20, QStringLiteral("3")}, {21, QStringLiteral("4")},
        {22, QStringLiteral("6")}, {23, QStringLiteral("5")}, {25, QStringLiteral("9")}, {26, QStringLiteral("7")},
        {28, QStringLiteral("8")}, {29, QStringLiteral("0")},
        // punctuation
        {24, QStringLiteral("=")}, {27, QStringLiteral("-")}, {30, QStringLiteral("]")}, {33, QStringLiteral("[")},
        {39, QStringLiteral("'")}, {41, QStringLiteral(";")}, {42, QStringLiteral("\\")}, {43, QStringLiteral(",")},
        {44, QStringLiteral("/")}, {47, QStringLiteral(".")}, {50, QStringLiteral("`")},
        // special keys, by the names a Linux keyboard gives them
        {36, QStringLiteral("Return")}, {48, QStringLiteral("Tab")}, {49, QStringLiteral("Space")},
        {51, QStringLiteral("Backspace")}, {53, QStringLiteral("Escape")},
        // function keys
        {122, QStringLiteral("F1")}, {120, QStringLiteral("F2")}, {99, QStringLiteral("F3")},
        {118, QStringLiteral("F4")}, {96, QStringLiteral("F5")}, {97, QStringLiteral("F6")},
        {98, QStringLiteral("F7")}, {100, QStringLiteral("F8")}, {101, QStringLiteral("F9")},
        {109, QStringLiteral("F10")}, {103, QStringLiteral("F11")}, {111, QStringLiteral("F12")},
        {105, QStringLiteral("F13")}, {107, QStringLiteral("F14")}, {113, QStringLiteral("F15")},
        {106, QStringLiteral("F16")},
        // arrows
        {123, QStringLiteral("\u2190")}, {124, QStringLiteral("\u2192")}, {125, QStringLiteral("\u2193")},
        {126, QStringLiteral("\u2191")},
    };
    return names;
}

} // namespace

std::optional<QString> SnippetHotkey::keyName(quint16 keyCode)
{
    const auto found = keyNames().constFind(keyCode);
    if (found == keyNames().constEnd())
        return std::nullopt;
    return *found;
}

QString SnippetHotkey::displayString() const
{
    return ModifierFlags::displayPrefix(modifiers) + keyName(keyCode).value_or(QString());
}

void to_json(Json &json, const SnippetHotkey &hotkey)
{
    json = Json{{"keyCode", hotkey.keyCode}, {"modifiers", hotkey.modifiers}};
}

void from_json(const Json &json, SnippetHotkey &hotkey)
{
    JsonFields::requireObject(json, "hotkey");
    hotkey.keyCode = StrictJson::required<quint16>(json, "keyCode");
    hotkey.modifiers = StrictJson::required<quint64>(json, "modifiers");
}
