#include "EditorFixture.h"

#include "ui/editor/AbbreviationWarningView.h"
#include "ui/editor/FeedbackBox.h"
#include "ui/editor/RegexValidationView.h"
#include "ui/editor/WarningLabel.h"

#include "testsupport/QtPrinters.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

class SnippetEditorHeaderSectionTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        work = SnippetFixtures::group(QStringLiteral("Work"));
        twin = SnippetFixtures::group(QStringLiteral("Work"));
        taken = SnippetFixtures::snippet(QStringLiteral(";addr"));
        taken.label = QStringLiteral("Address");
        edited = SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("Best"));
        edited.label = QStringLiteral("Signature");
    }

    void open()
    {
        loadLibrary({taken, edited}, {work, twin});
        openEditor(edited);
    }

    QLineEdit &abbreviation() { return find<QLineEdit>(QStringLiteral("snippet-abbreviation-field")); }
    QComboBox &groups() { return find<QComboBox>(QStringLiteral("snippet-group-picker")); }
    RegexValidationView &validation() { return find<RegexValidationView>(QStringLiteral("regex-validation")); }
    AbbreviationWarningView &warning() { return find<AbbreviationWarningView>(QStringLiteral("abbreviation-warning")); }
    void chooseMatchType(const QString &text)
    {
        for (QToolButton *button : find<QWidget>(QStringLiteral("snippet-match-type")).findChildren<QToolButton *>())
            if (button->text() == text)
                button->click();
    }

    SnippetGroup work;
    SnippetGroup twin;
    Snippet taken;
    Snippet edited;
};

TEST_F(SnippetEditorHeaderSectionTest, TypedFieldsReachTheLibrary)
{
    open();
    auto &label = find<QLineEdit>(QStringLiteral("snippet-title-field"));
    label.selectAll();
    QTest::keyClicks(&label, QStringLiteral("Sign-off "));
    abbreviation().selectAll();
    QTest::keyClicks(&abbreviation(), QStringLiteral(";bye"));

    EXPECT_TRUE(waitUntil([&] { return stored(edited.id).abbreviation == QStringLiteral(";bye"); }));
    EXPECT_EQ(stored(edited.id).label, QStringLiteral("Sign-off ")) << "untrimmed";
    EXPECT_EQ(label.placeholderText(), QStringLiteral("Snippet name"));
}

// The library file holds no snippet without an abbreviation: the editor says
// so beside the field, at once, for as long as it lacks one.
TEST_F(SnippetEditorHeaderSectionTest, ASnippetWithoutAnAbbreviationIsShownAsNotSaved)
{
    open();
    auto &unsaved = find<WarningLabel>(QStringLiteral("snippet-unsaved-warning"));
    EXPECT_FALSE(unsaved.isVisible());
    abbreviation().selectAll();
    QTest::keyClick(&abbreviation(), Qt::Key_Backspace);
    EXPECT_TRUE(unsaved.isVisible()) << "at once";
    EXPECT_EQ(unsaved.text(), u"Not saved until it has an abbreviation");
    EXPECT_EQ(abbreviation().accessibleDescription(), unsaved.text());
    saveScreenshot(*editor, QStringLiteral("header-unsaved"));
    QTest::keyClicks(&abbreviation(), QStringLiteral("   "));
    EXPECT_TRUE(unsaved.isVisible()) << "spaces are no abbreviation";
    QTest::keyClicks(&abbreviation(), QStringLiteral(";s"));
    EXPECT_FALSE(unsaved.isVisible());
}

TEST_F(SnippetEditorHeaderSectionTest, AnImmediateAbbreviationThatHidesALongerOneIsWarnedOf)
{
    open();
    auto &prefix = find<WarningLabel>(QStringLiteral("snippet-prefix-warning"));
    abbreviation().selectAll();
    QTest::keyClicks(&abbreviation(), QStringLiteral(";ad"));
    EXPECT_FALSE(prefix.isVisible()) << "typed before a delimiter, it hides nothing";

    AppSettings immediate = settings->settings();
    immediate.defaultTriggerMode = TriggerMode::Immediate;
    settings->setSettings(immediate);
    ASSERT_TRUE(prefix.isVisible());
    EXPECT_EQ(prefix.text(), u"Expands as soon as it is typed, so these never expand: Address (;addr)");
    saveScreenshot(*editor, QStringLiteral("header-prefix-warning"));
    QTest::keyClicks(&abbreviation(), QStringLiteral("x"));
    EXPECT_FALSE(prefix.isVisible());
}

TEST_F(SnippetEditorHeaderSectionTest, TheGroupPickerListsGroupsAsStoredAndWritesOnlyAChoice)
{
    edited.groupId = QUuid::createUuid(); // names no group
    open();
    ASSERT_EQ(groups().count(), 3);
    EXPECT_EQ(groups().itemText(0), QStringLiteral("None"));
    EXPECT_EQ(groups().itemText(1), QStringLiteral("Work"));
    EXPECT_EQ(groups().itemText(2), QStringLiteral("Work")) << "equal names stay separate rows";
    EXPECT_EQ(groups().currentIndex(), -1);

    // Other edits leave the unknown group alone.
    abbreviation().selectAll();
    QTest::keyClicks(&abbreviation(), QStringLiteral(";x"));
    ASSERT_TRUE(waitUntil([&] { return stored(edited.id).abbreviation == QStringLiteral(";x"); }));
    EXPECT_EQ(stored(edited.id).groupId, edited.groupId);

    groups().setCurrentIndex(2);
    emit groups().activated(2);
    EXPECT_EQ(current().groupId, twin.id);
    groups().setCurrentIndex(0);
    emit groups().activated(0);
    EXPECT_EQ(current().groupId, std::nullopt);
}

TEST_F(SnippetEditorHeaderSectionTest, TheMatchTypeSwitchesTheFieldAndItsFeedback)
{
    open();
    abbreviation().selectAll();
    QTest::keyClicks(&abbreviation(), QStringLiteral(";addr"));
    EXPECT_TRUE(validation().isHidden());
    ASSERT_FALSE(warning().isHidden());
    EXPECT_EQ(warning().box().title(), QStringLiteral("Duplicate Abbreviation"));
    EXPECT_EQ(warning().box().detail(), QStringLiteral("This abbreviation is already used by: Address"));
    saveScreenshot(*editor, QStringLiteral("conflict"));

    chooseMatchType(QStringLiteral("Regex"));
    EXPECT_EQ(current().matchType, AbbreviationMatchType::Regex);
    EXPECT_EQ(current().abbreviation, QStringLiteral(";addr")) << "the text is kept";
    EXPECT_TRUE(warning().isHidden());
    EXPECT_FALSE(validation().isHidden());
    EXPECT_EQ(abbreviation().placeholderText(), QStringLiteral("e.g. tel:(\\d{3})-(\\d{4})"));

    abbreviation().selectAll();
    QTest::keyClicks(&abbreviation(), QStringLiteral("tel:(\\d{3})-(\\d{4})"));
    EXPECT_EQ(validation().box().title(), QStringLiteral("Valid regex pattern"));
    EXPECT_EQ(validation().box().detail(), QStringLiteral("2 capture groups: use $1, $2, etc. in content"));
    saveScreenshot(*editor, QStringLiteral("regex-valid"));
    QTest::keyClicks(&abbreviation(), QStringLiteral("("));
    EXPECT_EQ(validation().box().title(), QStringLiteral("Invalid regex pattern")) << "at once, with no stale state";
    EXPECT_TRUE(validation().box().detail().startsWith(QStringLiteral("Unbalanced parenthesis")));
    saveScreenshot(*editor, QStringLiteral("regex-invalid"));

    abbreviation().clear();
    emit abbreviation().textEdited(QString());
    EXPECT_EQ(validation().box().detail(), QStringLiteral("Pattern is empty"));
    chooseMatchType(QStringLiteral("Exact"));
    EXPECT_TRUE(validation().isHidden());
    EXPECT_EQ(abbreviation().placeholderText(), QStringLiteral("e.g. ;sig"));
}

// Spaces around an abbreviation are never stored: the field says what is,
// and a conflict of what is stored is told as any other; leaving the field
// shows the stored text. A pattern keeps its spaces.
TEST_F(SnippetEditorHeaderSectionTest, SpacesAroundAnAbbreviationAreLeftOutAndSaidSo)
{
    const struct
    {
        QString typed;
        QString stored;
        QString note;
        bool conflicts;
    } cases[] = {
        {u";addr "_qs, u";addr"_qs,
            u"Spaces at the start or end are not part of an abbreviation: it is saved as “;addr”."_qs, true},
        {u"  ;bye"_qs, u";bye"_qs,
            u"Spaces at the start or end are not part of an abbreviation: it is saved as “;bye”."_qs, false},
        {u"   "_qs, QString(), u"An abbreviation cannot be only spaces."_qs, false},
        {u";s m"_qs, u";s m"_qs, QString(), false},
    };
    open();
    editor->activateWindow();
    auto &note = find<WarningLabel>(QStringLiteral("snippet-abbreviation-trimmed-note"));
    for (const auto &step : cases) {
        SCOPED_TRACE(step.typed.toStdString());
        abbreviation().setFocus();
        abbreviation().selectAll();
        QTest::keyClicks(&abbreviation(), step.typed);
        EXPECT_EQ(abbreviation().text(), step.typed) << "the field keeps what is typed while in it";
        EXPECT_TRUE(waitUntil([&] { return stored(edited.id).abbreviation == step.stored; }));
        EXPECT_EQ(note.isVisible(), !step.note.isEmpty());
        if (!step.note.isEmpty()) {
            EXPECT_EQ(note.text(), step.note);
        }
        EXPECT_TRUE(waitUntil([&] { return warning().isVisible() == step.conflicts; }));
        if (step.conflicts) {
            EXPECT_EQ(warning().box().detail(), QStringLiteral("This abbreviation is already used by: Address"));
            saveScreenshot(*editor, QStringLiteral("abbreviation-trimmed-conflict"));
        }
        QTest::keyClick(&abbreviation(), Qt::Key_Return);
        EXPECT_EQ(abbreviation().text(), step.stored) << "once left, the field shows what is stored";
        EXPECT_FALSE(note.isVisible());
    }

    chooseMatchType(QStringLiteral("Regex"));
    abbreviation().selectAll();
    QTest::keyClicks(&abbreviation(), u" \\d+ "_qs);
    EXPECT_TRUE(waitUntil([&] { return stored(edited.id).abbreviation == u" \\d+ "; }));
    EXPECT_FALSE(note.isVisible());
}

} // namespace
