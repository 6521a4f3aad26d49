#include "ui/panels/ClipboardHistoryViewModel.h"
#include "clipboard/ClipboardHistoryFixture.h"
#include "ui/panels/ClipboardHistoryRowText.h"

#include "testsupport/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using State = ClipboardHistoryViewModel::ContentState;

class ClipboardHistoryViewModelTest : public ClipboardHistoryFixture
{
protected:
    void SetUp() override
    {
        ClipboardHistoryFixture::SetUp();
        startHydrated();
        model = std::make_unique<ClipboardHistoryViewModel>(*service, std::chrono::milliseconds(5));
    }
    void TearDown() override
    {
        model.reset();
        ClipboardHistoryFixture::TearDown();
    }
    void copyAll(const QStringList &texts)
    {
        for (const QString &text : texts)
            copy(text);
    }
    QStringList rows() const
    {
        QStringList texts;
        for (const ClipboardHistoryItem &item : model->filteredItems())
            texts.append(item.content);
        return texts;
    }

    std::unique_ptr<ClipboardHistoryViewModel> model;
};

TEST_F(ClipboardHistoryViewModelTest, choosesItsStateFromTheHistoryAndTheSearch)
{
    model->shown();
    model->setSearchText(QStringLiteral("anything"));
    EXPECT_EQ(model->contentState(), State::emptyHistory);
    EXPECT_EQ(model->countText(), QStringLiteral("0 items"));

    copy(QStringLiteral("alpha"));
    EXPECT_TRUE(waitUntil([this] { return model->contentState() == State::noMatch; }));
    model->setSearchText(QStringLiteral("ALP"));
    EXPECT_TRUE(waitUntil([this] { return model->contentState() == State::list; }));
    EXPECT_EQ(model->countText(), QStringLiteral("1 items"));
}

TEST_F(ClipboardHistoryViewModelTest, typingResetsTheSelectionAtOnceAndTheRowsAfterAPause)
{
    copyAll({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    model->shown();
    model->moveSelectionDown();
    model->moveSelectionDown();
    model->moveSelectionDown();
    EXPECT_EQ(model->selectedIndex(), 2);
    model->setSearchText(QStringLiteral("t"));
    EXPECT_EQ(model->selectedIndex(), 0);
    EXPECT_EQ(rows().size(), 3);
    EXPECT_TRUE(waitUntil([this] { return rows().size() == 2; }));
    model->moveSelectionUp();
    EXPECT_EQ(model->selectedIndex(), 0);
}

TEST_F(ClipboardHistoryViewModelTest, returnPastesTheSelectionOfAFreshSearch)
{
    model->shown();
    QSignalSpy pasted(model.get(), &ClipboardHistoryViewModel::pasted);
    EXPECT_FALSE(model->pasteSelectedItem());
    copyAll({QStringLiteral("first"), QStringLiteral("second")});
    model->moveSelectionDown();
    EXPECT_TRUE(model->pasteSelectedItem());
    EXPECT_EQ(pasted.count(), 1);
    EXPECT_EQ(QString::fromUtf8(pasteboard.data(Selection::clipboard, QStringLiteral("text/plain"))),
        QStringLiteral("first"));
}

TEST_F(ClipboardHistoryViewModelTest, deletingKeepsTheSelectionOnARowThatIsThere)
{
    copyAll({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")});
    model->shown();
    model->moveSelectionDown();
    model->moveSelectionDown();
    model->deleteSelectedItem();
    EXPECT_EQ(rows(), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(model->selectedIndex(), 1);

    // A row above the selection goes: the selection keeps its place unless
    // it was on the last row.
    copy(QStringLiteral("z"));
    model->moveSelectionUp();
    model->deleteItem(model->filteredItems().first());
    EXPECT_EQ(model->selectedIndex(), 0);

    model->deleteSelectedItem();
    model->deleteSelectedItem();
    EXPECT_EQ(model->selectedIndex(), 0);
    EXPECT_EQ(model->contentState(), State::emptyHistory);
}

TEST_F(ClipboardHistoryViewModelTest, theClearQuestionCountsTheWholeHistory)
{
    copyAll({QStringLiteral("apple"), QStringLiteral("pear")});
    model->shown();
    model->setSearchText(QStringLiteral("pear"));
    EXPECT_TRUE(waitUntil([this] { return rows().size() == 1; }));
    EXPECT_EQ(model->clearConfirmationMessage(),
        QStringLiteral("This will remove all 2 items from clipboard history. This cannot be undone."));
    model->clearAll();
    EXPECT_TRUE(service->history().isEmpty());
}

struct PreviewCase
{
    const char *content;
    const char *preview;
};

class ClipboardHistoryPreviewTest : public ::testing::TestWithParam<PreviewCase>
{ };

TEST_P(ClipboardHistoryPreviewTest, isOneTrimmedLine)
{
    EXPECT_EQ(ClipboardHistoryRowText::previewText(QString::fromUtf8(GetParam().content)),
        QString::fromUtf8(GetParam().preview));
}

INSTANTIATE_TEST_SUITE_P(Texts, ClipboardHistoryPreviewTest,
    ::testing::Values(PreviewCase {"  Hello\nWorld  ", "Hello World"}, PreviewCase {"a   b", "a  b"},
        PreviewCase {"a    b", "a  b"},
        PreviewCase {
            "12345678901234567890123456789012345678901234567890", "12345678901234567890123456789012345678901234567890"},
        PreviewCase {"123456789012345678901234567890123456789012345678901",
            "12345678901234567890123456789012345678901234567890..."}));

TEST(ClipboardHistoryRowTextTest, countsCharactersOfTheWholeContentAndNamesTheSource)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
    ClipboardHistoryItem item {.id = QUuid::createUuid(),
        .content = QStringLiteral(" \U0001F469\u200D\U0001F4BB "),
        .timestamp = now.addSecs(-300)};
    EXPECT_EQ(ClipboardHistoryRowText::length(item), QStringLiteral("3 chars"));
    EXPECT_EQ(ClipboardHistoryRowText::age(item, now), QStringLiteral("5 min. ago"));
    EXPECT_FALSE(ClipboardHistoryRowText::accessibleLabel(item, now).contains(QStringLiteral("from")));
    item.sourceAppName = QStringLiteral("Firefox");
    EXPECT_TRUE(ClipboardHistoryRowText::accessibleLabel(item, now).endsWith(QStringLiteral(", from Firefox")));
}

} // namespace
