#include "macros/OptionalSections.h"
#include "macros/MarkerCharacters.h"

#include "MacroTestPrinters.h"

#include <gtest/gtest.h>

namespace {

// Test texts write the markers as [ (start), | (key end) and ] (end).
QString marked(const char *text)
{
    QString result = QString::fromUtf8(text);
    result.replace(u'[', QChar(MarkerCharacters::optionalStart));
    result.replace(u'|', QChar(MarkerCharacters::optionalKeyEnd));
    result.replace(u']', QChar(MarkerCharacters::optionalEnd));
    return result;
}

struct SectionCase
{
    const char *label;
    const char *text;
    QHash<QString, bool> values;
    const char *expected;
};

TEST(OptionalSections, KeepsOrDropsSections)
{
    const QHash<QString, bool> greetingOn {{QStringLiteral("Greeting"), true}};
    const QHash<QString, bool> greetingOff {{QStringLiteral("Greeting"), false}};
    const QHash<QString, bool> innerOnly {{QStringLiteral("inner"), true}};
    const QHash<QString, bool> both {{QStringLiteral("outer"), true}, {QStringLiteral("inner"), true}};
    const SectionCase cases[] = {
        {"section on", "A[Greeting|Hello]B", greetingOn, "AHelloB"},
        {"section off", "A[Greeting|Hello]B", greetingOff, "AB"},
        {"missing key counts as off", "A[Greeting|Hello]B", {}, "AB"},
        {"inner section of an off section goes", "[outer|x[inner|y]z]!", innerOnly, "!"},
        {"nested sections both on", "[outer|x[inner|y]z]!", both, "xyz!"},
        {"stray key end and section end are dropped", "a|b]c", {}, "abc"},
        {"a start whose key meets an end is abandoned", "a[key]b", {}, "ab"},
        {"an abandoned start inside a section closes it", "[Greeting|x[y]z]w", greetingOn, "xzw"},
        {"an unclosed section runs to the end", "a[Greeting|bc", greetingOff, "a"},
        {"text ending inside a key ends the walk", "ab[Gree", greetingOn, "ab"},
        {"other markers stay as text",
            "a\xEE\x80\x83"
            "b",
            {},
            "a\xEE\x80\x83"
            "b"},
    };
    for (const SectionCase &c : cases)
        EXPECT_EQ(resolveOptionalSections(marked(c.text), c.values).text, QString::fromUtf8(c.expected)) << c.label;
}

TEST(OptionalSections, MapsPositionsOfAnOffSection)
{
    const ResolvedText resolved = resolveOptionalSections(marked("A[k|x]B"), {});
    EXPECT_EQ(resolved.text, QStringLiteral("AB"));
    EXPECT_EQ(resolved.offsets, (QList<qsizetype> {0, 1, 1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(resolved.visibility, (QList<bool> {true, true, true, true, false, false, true, true}));

    const ResolvedText empty = resolveOptionalSections(QString(), {});
    EXPECT_EQ(empty.offsets, QList<qsizetype> {0});
    EXPECT_EQ(empty.visibility, QList<bool> {true});
}

TEST(OptionalSections, CountsPositionsInCharacters)
{
    // A waving hand with a skin tone and an e with a combining accent are one
    // character each, in the input and in the output.
    const QString text = marked("\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD[k|e\xCC\x81\xF0\x9F\x91\x8B]e\xCC\x81");
    const ResolvedText on = resolveOptionalSections(text, {{QStringLiteral("k"), true}});
    EXPECT_EQ(on.text,
        QString::fromUtf8("\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD"
                          "e\xCC\x81\xF0\x9F\x91\x8B"
                          "e\xCC\x81"));
    EXPECT_EQ(on.offsets, (QList<qsizetype> {0, 1, 1, 1, 1, 2, 3, 3, 4}));
    EXPECT_EQ(on.visibility, QList<bool>(9, true));

    const ResolvedText off = resolveOptionalSections(text, {});
    EXPECT_EQ(off.text,
        QString::fromUtf8("\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD"
                          "e\xCC\x81"));
    EXPECT_EQ(off.offsets, (QList<qsizetype> {0, 1, 1, 1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(off.visibility, (QList<bool> {true, true, true, true, false, false, false, true, true}));
}

TEST(OptionalSections, AnAccentCannotHideAMarker)
{
    // A combining mark right after the key end joins the marker's cluster; the
    // section still opens and closes.
    const QString text = marked("a[k|\xCC\x81x]b");
    EXPECT_EQ(resolveOptionalSections(text, {}).text, QStringLiteral("ab"));
}

TEST(OptionalSections, DeepNestingDoesNotExhaustTheStack)
{
    const int depth = 100'000;
    const QString text = marked("[k|").repeated(depth) + QStringLiteral("x") + marked("]").repeated(depth);
    EXPECT_EQ(resolveOptionalSections(text, {{QStringLiteral("k"), true}}).text, QStringLiteral("x"));
}

TEST(PositionTables, DropsThenMapsPositions)
{
    const ResolvedText resolved = resolveOptionalSections(marked("A[k|x]B"), {});
    // A caret inside the removed content is dropped; one after it moves left.
    const QList<qsizetype> kept = PositionTables::keepIncludedPositions({4, 6, 7, 99, -3}, resolved.visibility);
    EXPECT_EQ(kept, (QList<qsizetype> {6, 7, 99, -3}));
    EXPECT_EQ(PositionTables::mapPositions(kept, resolved.offsets), (QList<qsizetype> {1, 2, 2, 0}));

    using Key = KeystrokeAction::SimulatedKey;
    const QList<KeystrokeAction> keys {{5, Key::Tab}, {7, Key::Return}};
    const QList<KeystrokeAction> keptKeys = PositionTables::keepIncludedKeystrokes(keys, resolved.visibility);
    EXPECT_EQ(PositionTables::mapKeystrokes(keptKeys, resolved.offsets), (QList<KeystrokeAction> {{2, Key::Return}}));

    EXPECT_EQ(PositionTables::keepIncludedPositions({1, 2}, {}), (QList<qsizetype> {1, 2}));
    EXPECT_EQ(PositionTables::mapPositions({1, 2}, {}), (QList<qsizetype> {0, 0}));
}

TEST(MarkerCharacters, StripsAllTenMarkersOnly)
{
    QString text;
    for (char16_t c = 0xDFFF; c <= 0xE00A; ++c)
        text += QChar(c);
    EXPECT_EQ(MarkerCharacters::strip(text), QString(QChar(0xDFFF)) + QChar(0xE00A));
    EXPECT_EQ(MarkerCharacters::strip(QString()), QString());
}

} // namespace
