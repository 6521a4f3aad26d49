#include "ui/editor/model/ContentSelectionTracker.h"

#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Selection = ContentSelectionTracker::Selection;

// Accents written as e + U+0301 and a toned emoji are one character each.
const QString accented = QStringLiteral("e\u0301👍🏽x");

TEST(ContentSelectionTracker, InsertsAtTheCharacterThatHadTheCursor)
{
    ContentSelectionTracker tracker;
    // The cursor between the emoji and the x: after two characters.
    const auto insertion = tracker.insert(QStringLiteral("{{cursor}}"), accented, Selection {2, 0});
    EXPECT_EQ(insertion.text, QStringLiteral("e\u0301👍🏽{{cursor}}x"));
    EXPECT_EQ(insertion.selection, (Selection {12, 0})) << "the caret follows the macro";
    EXPECT_EQ(tracker.tracked(), insertion.selection);
}

TEST(ContentSelectionTracker, WithNothingTrackedAppendsAtTheEnd)
{
    ContentSelectionTracker tracker;
    EXPECT_EQ(tracker.insert(QStringLiteral("{{date}}"), accented, std::nullopt).text, accented + u"{{date}}"_qs);
}

TEST(ContentSelectionTracker, TheBuilderInsertsWhereTheCursorWasWhenItOpened)
{
    ContentSelectionTracker tracker;
    tracker.openBuilder(Selection {1, 0});
    tracker.viewSelectionChanged(Selection {3, 0}); // moved while open
    tracker.viewSelectionChanged(std::nullopt); // cleared while open
    const auto insertion = tracker.insertFromBuilder(QStringLiteral("{{uuid}}"), accented);
    EXPECT_EQ(insertion.text, QStringLiteral("e\u0301{{uuid}}👍🏽x"));
    EXPECT_FALSE(tracker.isBuilderOpen());

    tracker.viewSelectionChanged(Selection {0, 0});
    EXPECT_EQ(tracker.tracked(), (Selection {0, 0})) << "tracked again once the builder closed";
}

TEST(ContentSelectionTracker, AShrunkContentPullsTheSelectionBack)
{
    ContentSelectionTracker tracker;
    tracker.viewSelectionChanged(Selection {2, 5});
    tracker.contentChanged(QStringLiteral("abc"));
    EXPECT_EQ(tracker.tracked(), (Selection {2, 1}));
    tracker.contentChanged(QStringLiteral("a"));
    EXPECT_EQ(tracker.tracked(), (Selection {1, 0}));
    tracker.reset();
    EXPECT_EQ(tracker.tracked(), std::nullopt);
}

} // namespace
