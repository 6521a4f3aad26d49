#include "ui/library/SnippetRow.h"

#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"

#include <gtest/gtest.h>

namespace {

using Range = std::optional<std::pair<qsizetype, qsizetype>>;

struct HighlightCase
{
    const char *text;
    const char *query;
    Range expected;
};

class Highlight : public ::testing::TestWithParam<HighlightCase>
{ };

TEST_P(Highlight, MarksTheFirstCaseInsensitiveOccurrenceOnly)
{
    EXPECT_EQ(SnippetRow::highlightRange(QString::fromUtf8(GetParam().text), QString::fromUtf8(GetParam().query)),
        GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(SnippetRow, Highlight,
    ::testing::Values(HighlightCase {";sig", "SIG", std::pair {1, 3}}, HighlightCase {"banana", "a", std::pair {1, 1}},
        HighlightCase {"café", "cafe", std::nullopt}, HighlightCase {"anything", "", std::nullopt},
        HighlightCase {"short", "longer query", std::nullopt}));

TEST(SnippetRow, SpeaksTitleAbbreviationTypeMacrosAndState)
{
    Snippet snippet = SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("Hi {{clipboard}}"));
    snippet.label = QStringLiteral("Signature");
    snippet.contentType = ContentType::Markdown;
    snippet.isEnabled = false;
    EXPECT_EQ(
        SnippetRow::accessibilityLabel(snippet), u"Signature, abbreviation ;sig, markdown, contains macros, disabled");

    Snippet plain = SnippetFixtures::snippet(QString(), QStringLiteral("{ {not a macro"));
    plain.label = QStringLiteral("Plain");
    // Without an abbreviation the library file cannot hold it yet.
    EXPECT_EQ(SnippetRow::accessibilityLabel(plain), u"Plain, not saved");
    EXPECT_FALSE(SnippetRow::hasMacros(plain));
}

} // namespace
