#include "base/Graphemes.h"

#include <gtest/gtest.h>

namespace {

struct GraphemeCase
{
    const char *name;
    QString text;
    qsizetype clusters;
    // Every UTF-16 unit is said to be a character of its own, so that no
    // boundaries need to be listed.
    bool oneUnitEach = false;
};

class GraphemeCount : public ::testing::TestWithParam<GraphemeCase>
{};

TEST_P(GraphemeCount, CountsExtendedClusters)
{
    const GraphemeCase &c = GetParam();
    EXPECT_EQ(Graphemes::count(c.text), c.clusters);
    EXPECT_EQ(Graphemes::split(c.text).size(), c.clusters);
    QString joined;
    QList<qsizetype> starts {0};
    for (QStringView cluster : Graphemes::split(c.text)) {
        joined += cluster;
        starts.append(joined.size());
    }
    EXPECT_EQ(joined, c.text);
    EXPECT_EQ(Graphemes::boundaries(c.text), starts);
    EXPECT_EQ(Graphemes::isOneUnitEach(c.text), c.oneUnitEach);
    if (c.oneUnitEach) {
        EXPECT_EQ(c.clusters, c.text.size());
    }
    for (qsizetype last = 0; last <= c.clusters; ++last)
        EXPECT_EQ(Graphemes::suffix(c.text, last), c.text.sliced(starts[c.clusters - last])) << last;
}

INSTANTIATE_TEST_SUITE_P(Texts, GraphemeCount,
    ::testing::Values(GraphemeCase {"Empty", QString(), 0, true},
        GraphemeCase {"Ascii", QStringLiteral("abc"), 3, true},
        GraphemeCase {"LatinBelowCombiningMarks", QStringLiteral("\u00e9t\u00e9 \u02ff"), 5, true},
        GraphemeCase {"CombiningAcute", QStringLiteral("e\u0301x"), 2},
        GraphemeCase {"StackedCombiningMarks", QStringLiteral("a\u0301\u0323\u0308"), 1},
        GraphemeCase {"FamilyZwjSequence", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1},
        GraphemeCase {"RegionalFlags", QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"), 2},
        GraphemeCase {"SkinTone", QStringLiteral("\U0001F44B\U0001F3FD!"), 2},
        GraphemeCase {"CrLfIsOne", QStringLiteral("a\r\nb"), 3},
        GraphemeCase {"CrLfAtBothEnds", QStringLiteral("\r\nab\r\n"), 4},
        GraphemeCase {"LfCrIsTwo", QStringLiteral("\n\r"), 2},
        GraphemeCase {"LoneSurrogate", QString(QChar(0xD800)) + u'a', 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Graphemes, ConvertsBetweenOffsetsAndIndices)
{
    // "👋🏽" is four UTF-16 units, "é" as e + U+0301 two.
    const QString text = QStringLiteral("\U0001F44B\U0001F3FDe\u0301z");
    EXPECT_EQ(Graphemes::indexOfOffset(text, 0), 0);
    EXPECT_EQ(Graphemes::indexOfOffset(text, 1), 4);
    EXPECT_EQ(Graphemes::indexOfOffset(text, 2), 6);
    EXPECT_EQ(Graphemes::indexOfOffset(text, 3), 7);
    EXPECT_EQ(Graphemes::indexOfOffset(text, 99), 7);
    EXPECT_EQ(Graphemes::indexOfOffset(text, -1), 0);

    EXPECT_EQ(Graphemes::offsetOfIndex(text, 0), 0);
    EXPECT_EQ(Graphemes::offsetOfIndex(text, 2), 0); // inside the emoji
    EXPECT_EQ(Graphemes::offsetOfIndex(text, 4), 1);
    EXPECT_EQ(Graphemes::offsetOfIndex(text, 5), 1); // between e and its accent
    EXPECT_EQ(Graphemes::offsetOfIndex(text, 7), 3);
}

TEST(Graphemes, SuffixKeepsWholeClusters)
{
    const QString text = QStringLiteral("ab\U0001F1E9\U0001F1EAe\u0301");
    EXPECT_EQ(Graphemes::suffix(text, 2), QStringLiteral("\U0001F1E9\U0001F1EAe\u0301"));
    EXPECT_EQ(Graphemes::suffix(text, 10), text);
    EXPECT_TRUE(Graphemes::suffix(text, 0).isEmpty());
}

} // namespace
