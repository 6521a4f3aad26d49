#include "EditorFixture.h"

#include "testsupport/QtPrinters.h"
#include "testsupport/TimersDue.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>

namespace {

class SnippetEditorTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        edited = SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("Best"));
        edited.label = QStringLiteral("Signature");
    }

    QMessageBox &confirmation()
    {
        QMessageBox *box = nullptr;
        waitUntil(
            [&] { return (box = editor->findChild<QMessageBox *>(QStringLiteral("delete-snippet-confirmation"))); });
        if (!box)
            throw std::runtime_error("no confirmation");
        return *box;
    }

    void press(QMessageBox &box, const QString &text)
    {
        for (QAbstractButton *button : box.buttons())
            if (button->text() == text)
                button->click();
    }

    Snippet edited;
};

TEST_F(SnippetEditorTest, OffersFourToolbarCommandsInOrder)
{
    loadLibrary({edited});
    openEditor(edited);
    QStringList texts;
    for (QAction *action : editor->toolbarActions()) {
        texts << action->text();
        EXPECT_EQ(action->toolTip(), action->text());
        EXPECT_TRUE(action->isEnabled());
    }
    EXPECT_EQ(texts,
        QStringList({QStringLiteral("Version History"), QStringLiteral("Copy to Clipboard"),
            QStringLiteral("Duplicate Snippet"), QStringLiteral("Delete Snippet")}));

    editor->toolbarActions()[1]->trigger();
    EXPECT_EQ(copies, 1);
    editor->toolbarActions()[2]->trigger();
    EXPECT_EQ(SnippetFixtures::labels(store->activeSnippets()),
        QStringList({QStringLiteral("Signature"), QStringLiteral("Signature Copy")}));
}

TEST_F(SnippetEditorTest, DeletingAsksFirst)
{
    loadLibrary({edited});
    openEditor(edited);
    editor->toolbarActions()[3]->trigger();
    QMessageBox &box = confirmation();
    EXPECT_EQ(box.windowModality(), Qt::WindowModal);
    EXPECT_EQ(box.text(), QStringLiteral("Delete Snippet"));
    EXPECT_EQ(box.informativeText(),
        QStringLiteral("Are you sure you want to delete 'Signature'? It will be moved to Recently Deleted."));
    saveScreenshot(box, QStringLiteral("delete-dialog"));
    press(box, QStringLiteral("Cancel"));
    QCoreApplication::processEvents();
    EXPECT_EQ(deletes, 0);

    editor->toolbarActions()[3]->trigger();
    press(confirmation(), QStringLiteral("Delete"));
    EXPECT_TRUE(waitUntil([&] { return deletes == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(deletes, 1);
}

TEST_F(SnippetEditorTest, AnEmptyAbbreviationTakesTheFocus)
{
    Snippet fresh = SnippetFixtures::snippet(QString());
    loadLibrary({edited, fresh});
    openEditor(fresh);
    editor->activateWindow();
    auto &field = find<QLineEdit>(QStringLiteral("snippet-abbreviation-field"));
    EXPECT_TRUE(waitUntil([&] { return field.hasFocus(); }));
    saveScreenshot(*editor, QStringLiteral("plain"));
    delete editor.data();

    openEditor(edited);
    editor->activateWindow();
    waitPastTimersDue(focusDelay);
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("snippet-abbreviation-field")).hasFocus());
}

// The focus is given once, when the editor appears, and never over the user:
// not over a click made before it was due, not when the window comes back.
TEST_F(SnippetEditorTest, TheEmptyAbbreviationsFocusYieldsToAClickAndToARestore)
{
    Snippet fresh = SnippetFixtures::snippet(QString());
    loadLibrary({fresh});
    openEditor(fresh);
    editor->activateWindow();
    auto &label = find<QLineEdit>(QStringLiteral("snippet-title-field"));
    auto &abbreviation = find<QLineEdit>(QStringLiteral("snippet-abbreviation-field"));
    QTest::mouseClick(&label, Qt::LeftButton);
    waitPastTimersDue(focusDelay);
    EXPECT_TRUE(label.hasFocus());
    EXPECT_FALSE(abbreviation.hasFocus());

    editor->showMinimized();
    editor->showNormal();
    editor->activateWindow();
    waitPastTimersDue(focusDelay);
    EXPECT_FALSE(abbreviation.hasFocus());
    QTest::keyClicks(&label, QStringLiteral("more"));
    EXPECT_EQ(current().label, fresh.label + QStringLiteral("more"));
    EXPECT_TRUE(current().abbreviation.isEmpty());
}

// Right after Ctrl+N on a busy machine, a click can come before the new
// editor is on screen; it was aimed at what is there once it is: the field
// under it takes the focus, and a click elsewhere keeps the abbreviation's
// focus from being given.
TEST_F(SnippetEditorTest, AClickBeforeTheEditorAppearsGoesToTheFieldNowUnderIt)
{
    Snippet fresh = SnippetFixtures::snippet(QString());
    loadLibrary({fresh});
    // Where Label is, from an editor shown the same way before.
    openEditor(fresh);
    const QPoint onLabel = find<QLineEdit>(QStringLiteral("snippet-title-field")).mapToGlobal(QPoint(4, 4));
    const QPoint outside = editor->mapToGlobal(QPoint(-40, -40));
    delete editor.data();

    const struct
    {
        QPoint pressed;
        bool onLabel;
    } cases[] = {{onLabel, true}, {outside, false}};
    for (const auto &step : cases) {
        QWidget elsewhere;
        makeEditor(fresh);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(), step.pressed, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(&elsewhere, &press);
        editor->show();
        editor->activateWindow();
        waitPastTimersDue(focusDelay);
        EXPECT_FALSE(find<QLineEdit>(QStringLiteral("snippet-abbreviation-field")).hasFocus()) << step.onLabel;
        if (step.onLabel) {
            EXPECT_TRUE(find<QLineEdit>(QStringLiteral("snippet-title-field")).hasFocus());
        }
        delete editor.data();
    }
}

TEST_F(SnippetEditorTest, ClosingRightAfterAKeystrokeKeepsIt)
{
    loadLibrary({edited});
    openEditor(edited);
    auto &label = find<QLineEdit>(QStringLiteral("snippet-title-field"));
    QTest::keyClicks(&label, QStringLiteral("!"));
    delete editor.data();
    EXPECT_EQ(stored(edited.id).label, QStringLiteral("Signature!"));
}

} // namespace
