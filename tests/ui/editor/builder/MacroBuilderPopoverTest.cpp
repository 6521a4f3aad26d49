#include "ui/editor/builder/MacroBuilderPopover.h"

#include "testsupport/QtPrinters.h"
#include "ui/editor/LabeledField.h"
#include "ui/editor/builder/SnippetChooser.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

Snippet snippet(const QString &abbreviation, const QString &label)
{
    Snippet made;
    made.abbreviation = abbreviation;
    made.label = label;
    made.content = QStringLiteral("text");
    return made;
}

class MacroBuilderPopoverTest : public ::testing::Test
{
protected:
    void open(const QString &content = {}, const QString &selected = {}, const QList<Snippet> &snippets = {})
    {
        popover = std::make_unique<MacroBuilderPopover>(
            content, selected, snippets, false, [this](const QString &text) { inserted.append(text); },
            [this] { ++cancels; });
        popover->show();
    }

    template <typename T = QWidget> T *find(const QString &name) const
    {
        T *found = popover->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    bool shown(const QString &name) const
    {
        const QWidget *widget = popover->findChild<QWidget *>(name);
        return widget && widget->isVisibleTo(popover.get());
    }

    // The labelled row around a control, or the control itself.
    bool rowShown(const QString &name) const
    {
        QWidget *widget = find(name);
        auto *row = qobject_cast<LabeledField *>(widget->parentWidget());
        return (row ? static_cast<QWidget *>(row) : widget)->isVisibleTo(popover.get());
    }

    QString labelOf(const QString &name) const
    {
        const auto *row = qobject_cast<LabeledField *>(find(name)->parentWidget());
        return row ? row->label() : QString();
    }

    void choose(const QString &picker, const QString &item)
    {
        auto *box = find<QComboBox>(picker);
        const int index = box->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    void type(const QString &field, const QString &text)
    {
        QWidget *widget = find(field);
        // The first key replaces what the field held, as when the user
        // selects it all and types.
        if (auto *line = qobject_cast<QLineEdit *>(widget))
            line->selectAll();
        QTest::keyClicks(widget, text);
    }

    QString generated() const
    {
        return find<QTextEdit>(QStringLiteral("macro-builder-generated-preview"))->toPlainText();
    }
    QString description() const { return find<QLabel>(QStringLiteral("macro-builder-description"))->text(); }

    std::unique_ptr<MacroBuilderPopover> popover;
    QStringList inserted;
    int cancels = 0;
};

TEST_F(MacroBuilderPopoverTest, OpensOnTextInputWithItsPreviewAndNoSelectionHint)
{
    open();
    EXPECT_EQ(popover->width(), 420);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("macro-builder-kind-picker"))->currentText(), "Text Input");
    EXPECT_EQ(generated(), "{{input}}");
    EXPECT_EQ(description(), "Single-line text input labeled \"Text Field\"");
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("macro-builder-insert-button"))->isDefault());
    for (const MacroBuilderKind kind : allCases<MacroBuilderKind>()) {
        choose(QStringLiteral("macro-builder-kind-picker"), title(kind));
        EXPECT_FALSE(shown(QStringLiteral("macro-builder-wraps-selection"))) << title(kind).toStdString();
    }
    EXPECT_EQ(find<QPlainTextEdit>(QStringLiteral("macro-builder-optional-body"))->toPlainText(), "");
}

// A screen reader finds the builder among the application's windows, as a
// dialog with its name, and a name on every control it can reach in each
// kind's form.
TEST_F(MacroBuilderPopoverTest, IsADialogOnTheAccessibilityBusWithNamedControls)
{
    open();
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(application, nullptr);
    QAccessibleInterface *window = nullptr;
    for (int i = 0; i < application->childCount(); ++i) {
        if (application->child(i) && application->child(i)->object() == popover.get())
            window = application->child(i);
    }
    ASSERT_NE(window, nullptr) << "listed among the application's windows";
    EXPECT_EQ(window->role(), QAccessible::Dialog);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Guided Macro Builder"));

    for (const MacroBuilderKind kind : allCases<MacroBuilderKind>()) {
        choose(QStringLiteral("macro-builder-kind-picker"), title(kind));
        for (QWidget *control : popover->findChildren<QWidget *>()) {
            if (!control->isVisibleTo(popover.get()) || !(control->focusPolicy() & Qt::TabFocus))
                continue;
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(node, nullptr);
            EXPECT_FALSE(node->text(QAccessible::Name).trimmed().isEmpty())
                << title(kind).toStdString() << ": " << control->metaObject()->className() << " "
                << control->objectName().toStdString();
        }
    }
}

// Like a pop-up, it goes when the user clicks into another window, and
// that is neither an insertion nor a cancel.
TEST_F(MacroBuilderPopoverTest, ClosesWhenAnotherWindowIsActivated)
{
    open();
    popover->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(popover.get()));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popover->isVisible(); }));
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_EQ(cancels, 0);
}

TEST_F(MacroBuilderPopoverTest, HintsThatBlocksWrapASelectionEvenOfSpaces)
{
    open(QString(), QStringLiteral("  "));
    EXPECT_FALSE(shown(QStringLiteral("macro-builder-wraps-selection")));
    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Optional Section"));
    EXPECT_TRUE(shown(QStringLiteral("macro-builder-wraps-selection")));
    EXPECT_EQ(generated(), "{{optional}}  {{/optional}}");
    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Conditional (If/Else)"));
    EXPECT_TRUE(shown(QStringLiteral("macro-builder-wraps-selection")));
    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Date & Time"));
    EXPECT_FALSE(shown(QStringLiteral("macro-builder-wraps-selection")));
}

TEST_F(MacroBuilderPopoverTest, PreviewsAPendingOptionAndInsertAddsIt)
{
    open();
    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Select Dropdown"));
    auto *add = find<QPushButton>(QStringLiteral("macro-builder-add-option-button"));
    EXPECT_FALSE(add->isEnabled());
    type(QStringLiteral("macro-builder-add-option"), QStringLiteral(" Urgent "));
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(generated(), "{{select:Option 1,Option 2,Urgent}}");
    EXPECT_EQ(popover->state().draft().selectOptions.size(), 2) << "only the preview has it";

    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Text Input"));
    QTest::mouseClick(find(QStringLiteral("macro-builder-insert-button")), Qt::LeftButton);
    EXPECT_EQ(inserted, QStringList({"{{input}}"}));
    EXPECT_EQ(popover->state().draft().selectOptions.last(), "Urgent") << "committed whatever the kind";
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("macro-builder-add-option"))->text(), "");
}

TEST_F(MacroBuilderPopoverTest, KeepsAPendingOptionOfSpacesOutOfPreviewAndOptions)
{
    open();
    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Select Dropdown"));
    type(QStringLiteral("macro-builder-add-option"), QStringLiteral("   "));
    EXPECT_EQ(generated(), "{{select:Option 1,Option 2}}");
    QTest::keyClick(find(QStringLiteral("macro-builder-add-option")), Qt::Key_Return);
    QTest::mouseClick(find(QStringLiteral("macro-builder-insert-button")), Qt::LeftButton);
    EXPECT_EQ(inserted, QStringList({"{{select:Option 1,Option 2}}"}));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("macro-builder-add-option"))->text(), "   ");
}

TEST_F(MacroBuilderPopoverTest, ReturnAddsAnOptionInItsFieldAndInsertsElsewhereEscapeCancels)
{
    open();
    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Select Dropdown"));
    type(QStringLiteral("macro-builder-add-option"), QStringLiteral("Urgent"));
    QTest::keyClick(find(QStringLiteral("macro-builder-add-option")), Qt::Key_Return);
    EXPECT_TRUE(inserted.isEmpty()) << "Return in the add field only adds the option";
    EXPECT_EQ(popover->state().draft().selectOptions, QStringList({"Option 1", "Option 2", "Urgent"}));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("macro-builder-option-3"))->text(), "Urgent");

    QTest::keyClick(find(QStringLiteral("macro-builder-select-label")), Qt::Key_Return);
    EXPECT_EQ(inserted, QStringList({"{{select:Option 1,Option 2,Urgent}}"}));
    EXPECT_EQ(cancels, 0);

    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Optional Section"));
    QTest::keyClick(find(QStringLiteral("macro-builder-optional-body")), Qt::Key_Return);
    EXPECT_EQ(popover->state().draft().optionalBody, "\n") << "a multi-line field takes Return as a line break";
    EXPECT_EQ(inserted.size(), 1);

    QTest::keyClick(find(QStringLiteral("macro-builder-kind-picker")), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(inserted.size(), 1);
}

TEST_F(MacroBuilderPopoverTest, EditsTheOptionListWithStarsAndMinusButtons)
{
    open();
    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Select Dropdown"));
    EXPECT_TRUE(shown(QStringLiteral("macro-builder-option-remove-1")));
    QTest::mouseClick(find(QStringLiteral("macro-builder-option-default-2")), Qt::LeftButton);
    EXPECT_EQ(generated(), "{{select:options=Option 1,Option 2:default=Option 2}}");
    type(QStringLiteral("macro-builder-option-2"), QStringLiteral("High"));
    EXPECT_EQ(popover->state().draft().selectDefaultOption, "High") << "the star follows its option";
    QTest::mouseClick(find(QStringLiteral("macro-builder-option-remove-2")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(popover->state().draft().selectOptions, QStringList({"Option 1"}));
    EXPECT_EQ(popover->state().draft().selectDefaultOption, "");
    EXPECT_FALSE(shown(QStringLiteral("macro-builder-option-remove-1"))) << "the list cannot be emptied";
}

TEST_F(MacroBuilderPopoverTest, DateRowsComeAndGoAndAmountsReadAsWholeNumbers)
{
    open();
    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Date & Time"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("macro-builder-date-base"))->currentText(), "Date (Supports +/- Offset)");
    EXPECT_TRUE(shown(QStringLiteral("macro-builder-date-offset-toggle")));
    EXPECT_FALSE(shown(QStringLiteral("macro-builder-date-amount")));
    EXPECT_FALSE(rowShown(QStringLiteral("macro-builder-date-custom-format")));

    find<QCheckBox>(QStringLiteral("macro-builder-date-offset-toggle"))->click();
    EXPECT_TRUE(shown(QStringLiteral("macro-builder-date-amount")));
    EXPECT_EQ(generated(), "{{date+7d}}");
    type(QStringLiteral("macro-builder-date-amount"), QStringLiteral("abc"));
    EXPECT_EQ(popover->state().draft().dateOffsetValue, 7);
    type(QStringLiteral("macro-builder-date-amount"), QStringLiteral("-3"));
    EXPECT_EQ(generated(), "{{date+3d}}");
    const QComboBox *unit = find<QComboBox>(QStringLiteral("macro-builder-date-unit"));
    EXPECT_EQ(unit->itemText(2), "Months (m)");
    EXPECT_EQ(unit->itemText(5), "Minutes (M)");

    choose(QStringLiteral("macro-builder-date-base"), QStringLiteral("Today"));
    EXPECT_FALSE(shown(QStringLiteral("macro-builder-date-offset-toggle")));
    EXPECT_FALSE(shown(QStringLiteral("macro-builder-date-amount")));
    choose(QStringLiteral("macro-builder-date-base"), QStringLiteral("Date (Supports +/- Offset)"));
    EXPECT_TRUE(shown(QStringLiteral("macro-builder-date-amount")));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("macro-builder-date-amount"))->text(), "-3");

    choose(QStringLiteral("macro-builder-date-format"), QStringLiteral("Custom Format..."));
    EXPECT_TRUE(rowShown(QStringLiteral("macro-builder-date-custom-format")));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("macro-builder-date-custom-format"))->text(), "MMMM d, yyyy");
    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Text Input"));
    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Date & Time"));
    EXPECT_EQ(generated(), "{{date+3d:MMMM d, yyyy}}") << "switching kinds keeps the date";
}

TEST_F(MacroBuilderPopoverTest, ConditionRowsFollowTheOperatorAndDetectedFieldsFillTheVariable)
{
    open(QStringLiteral("{{input:Customer}} {{select:name=Tier:options=a,b}}"));
    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Conditional (If/Else)"));
    EXPECT_EQ(generated(), "{{if:field==value}}{{/if}}");
    QList<QPushButton *> detected;
    for (QPushButton *button : popover->findChildren<QPushButton *>(QStringLiteral("macro-builder-detected-field")))
        detected.append(button);
    ASSERT_EQ(detected.size(), 2);
    EXPECT_EQ(detected[1]->text(), "Tier");
    type(QStringLiteral("macro-builder-condition-variable"), QStringLiteral("typed"));
    detected[1]->click();
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("macro-builder-condition-variable"))->text(), "Tier");

    type(QStringLiteral("macro-builder-condition-value"), QStringLiteral("Gold"));
    choose(QStringLiteral("macro-builder-condition-operator"), QStringLiteral("Is Checked / Non-Empty"));
    EXPECT_FALSE(rowShown(QStringLiteral("macro-builder-condition-value")));
    EXPECT_EQ(generated(), "{{if:Tier}}{{/if}}");
    choose(QStringLiteral("macro-builder-condition-operator"), QStringLiteral("Is One Of (IN)"));
    EXPECT_TRUE(rowShown(QStringLiteral("macro-builder-condition-value")));
    EXPECT_EQ(labelOf(QStringLiteral("macro-builder-condition-value")), "Values (Comma-Separated)");
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("macro-builder-condition-value"))->placeholderText(),
        "e.g. Admin, Editor, Owner");
    EXPECT_EQ(generated(), "{{if:Tier IN (Gold)}}{{/if}}");
    choose(QStringLiteral("macro-builder-condition-operator"), QStringLiteral("Equals (==)"));
    EXPECT_EQ(labelOf(QStringLiteral("macro-builder-condition-value")), "Comparison Value");

    find<QCheckBox>(QStringLiteral("macro-builder-condition-else-toggle"))->click();
    QTest::keyClicks(find(QStringLiteral("macro-builder-condition-else")), QStringLiteral("Later"));
    find<QCheckBox>(QStringLiteral("macro-builder-condition-else-toggle"))->click();
    EXPECT_FALSE(rowShown(QStringLiteral("macro-builder-condition-else")));
    EXPECT_EQ(generated(), "{{if:Tier==Gold}}{{else}}Later{{/if}}") << "the hidden text still counts";
}

TEST_F(MacroBuilderPopoverTest, ShowsNoDetectedFieldStripWithoutNamedFields)
{
    open(QStringLiteral("{{input}} {{date}}"));
    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Conditional (If/Else)"));
    EXPECT_TRUE(popover->findChildren<QPushButton *>(QStringLiteral("macro-builder-detected-field")).isEmpty());
}

TEST_F(MacroBuilderPopoverTest, PromptVariablesAndTheModelFieldOnlyForOllama)
{
    open(QStringLiteral("{{input:Name}}"));
    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("AI Prompt"));
    EXPECT_FALSE(rowShown(QStringLiteral("macro-builder-ai-model")));
    const QList<QPushButton *> variables
        = popover->findChildren<QPushButton *>(QStringLiteral("macro-builder-ai-variable"));
    ASSERT_EQ(variables.size(), 3);
    EXPECT_EQ(variables[2]->text(), "+ $Name");
    variables[0]->click();
    variables[2]->click();
    EXPECT_EQ(find<QPlainTextEdit>(QStringLiteral("macro-builder-ai-prompt"))->toPlainText(), "$selected $Name");

    choose(QStringLiteral("macro-builder-ai-provider"), QStringLiteral("Local Ollama"));
    EXPECT_TRUE(rowShown(QStringLiteral("macro-builder-ai-model")));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("macro-builder-ai-model"))->placeholderText(), "e.g. llama3.2");
    type(QStringLiteral("macro-builder-ai-model"), QStringLiteral("llama3.2"));
    choose(QStringLiteral("macro-builder-ai-provider"), QStringLiteral("Use Preferences Default"));
    EXPECT_FALSE(rowShown(QStringLiteral("macro-builder-ai-model")));
    EXPECT_EQ(popover->state().draft().aiModelOverride, "llama3.2");
}

TEST_F(MacroBuilderPopoverTest, UtilityRowsAndTheSnippetChooser)
{
    open(QString(), QString(),
        {snippet(QStringLiteral(";sig"), QStringLiteral("Signature")),
            snippet(QString(), QStringLiteral("No abbreviation")), snippet(QStringLiteral(";addr"), QString())});
    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Utilities & Keys"));
    EXPECT_EQ(
        find<QComboBox>(QStringLiteral("macro-builder-utility-kind"))->currentText(), "Place Cursor Here ({{cursor}})");
    for (const QString &row :
        {QStringLiteral("macro-builder-key"), QStringLiteral("macro-builder-snippet-abbreviation"),
            QStringLiteral("macro-builder-choose-snippet"), QStringLiteral("macro-builder-random-min")})
        EXPECT_FALSE(shown(row)) << row.toStdString();

    choose(QStringLiteral("macro-builder-utility-kind"), QStringLiteral("Simulate Keystroke ({{key:...}})"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("macro-builder-key"))->currentText(), "Tab");
    EXPECT_EQ(labelOf(QStringLiteral("macro-builder-key")), "Key to Press");

    choose(QStringLiteral("macro-builder-utility-kind"), QStringLiteral("Nested Snippet ({{snippet:...}})"));
    EXPECT_TRUE(shown(QStringLiteral("macro-builder-snippet-abbreviation")));
    auto *chooser = find<SnippetChooser>(QStringLiteral("macro-builder-choose-snippet"));
    ASSERT_TRUE(chooser->isVisibleTo(popover.get()));
    chooser->click();
    ASSERT_NE(chooser->list(), nullptr);
    const QAbstractItemModel *rows = chooser->list()->model();
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->index(0, 0).data().toString(), "Signature (;sig)");
    EXPECT_EQ(rows->index(1, 0).data().toString(), ";addr (;addr)");
    emit chooser->list()->activated(rows->index(0, 0));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("macro-builder-snippet-abbreviation"))->text(), ";sig");
    EXPECT_EQ(generated(), "{{snippet:;sig}}");

    choose(QStringLiteral("macro-builder-utility-kind"), QStringLiteral("Random Number ({{random:...}})"));
    type(QStringLiteral("macro-builder-random-min"), QStringLiteral("100"));
    type(QStringLiteral("macro-builder-random-max"), QStringLiteral("1"));
    EXPECT_EQ(generated(), "{{random:1-100}}");
    EXPECT_EQ(description(), "Generates a random integer between 1 and 100");
}

TEST_F(MacroBuilderPopoverTest, HasNoSnippetChooserWithoutSnippets)
{
    open();
    choose(QStringLiteral("macro-builder-kind-picker"), QStringLiteral("Utilities & Keys"));
    choose(QStringLiteral("macro-builder-utility-kind"), QStringLiteral("Nested Snippet ({{snippet:...}})"));
    EXPECT_EQ(popover->findChild<SnippetChooser *>(), nullptr);
}

TEST_F(MacroBuilderPopoverTest, RefusesToInsertAValueWithBraces)
{
    open();
    type(QStringLiteral("macro-builder-input-label"), QStringLiteral("a{b}"));
    EXPECT_TRUE(shown(QStringLiteral("macro-builder-brace-warning")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("macro-builder-brace-warning"))->text(),
        "Remove { and } from Field Label / Variable Name.");
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("macro-builder-insert-button"))->isEnabled());
    QTest::keyClick(find(QStringLiteral("macro-builder-input-label")), Qt::Key_Return);
    EXPECT_TRUE(inserted.isEmpty());
    type(QStringLiteral("macro-builder-input-label"), QStringLiteral("ab"));
    EXPECT_FALSE(shown(QStringLiteral("macro-builder-brace-warning")));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("macro-builder-insert-button"))->isEnabled());
}

} // namespace
