#include "LibraryFixture.h"

#include "ui/library/UnsavedSnippets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

class UnsavedSnippetsTest : public LibraryFixture
{
protected:
    // Asks to quit; the alert, if one came up.
    QMessageBox *askToQuit()
    {
        UnsavedSnippets::quitOrAsk(
            *store, nullptr, [this] { ++quits; }, [this](const Snippet &snippet) { keptEditing = snippet.id; });
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == u"unsaved-snippets-alert" && window->isVisible())
                return qobject_cast<QMessageBox *>(window);
        }
        return nullptr;
    }

    static void press(QMessageBox &box, const QString &text)
    {
        for (QAbstractButton *button : box.buttons()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    int quits = 0;
    std::optional<QUuid> keptEditing;
};

TEST_F(UnsavedSnippetsTest, QuitsAtOnceWhileEverySnippetIsSaved)
{
    Snippet gone = SnippetFixtures::snippet(QString(), QStringLiteral("Deleted draft"));
    gone.deletedAt = QDateTime::currentDateTimeUtc();
    loadLibrary({SnippetFixtures::snippet(QStringLiteral(";sig")), gone});
    EXPECT_FALSE(askToQuit()) << "what the user deleted is not asked about";
    EXPECT_EQ(quits, 1);
}

TEST_F(UnsavedSnippetsTest, AsksBeforeQuittingWithSnippetsWithoutAnAbbreviation)
{
    Snippet draft = SnippetFixtures::snippet(QString(), QStringLiteral("Draft"));
    draft.label = QStringLiteral("Reply");
    loadLibrary({SnippetFixtures::snippet(QStringLiteral(";sig")), draft});

    QMessageBox *box = askToQuit();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), u"Quit with Unsaved Snippets?");
    EXPECT_EQ(box->informativeText(),
        u"\"Reply\" has no abbreviation, so it is not saved. Give it an abbreviation to keep it, or discard it and "
        u"quit.");
    press(*box, QStringLiteral("Keep Editing"));
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(keptEditing, draft.id) << "the window can show it";

    box = askToQuit();
    ASSERT_TRUE(box);
    press(*box, QStringLiteral("Discard"));
    EXPECT_EQ(quits, 1);
}

} // namespace
