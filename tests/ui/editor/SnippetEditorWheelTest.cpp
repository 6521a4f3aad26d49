#include "EditorFixture.h"

#include "app/HotkeyCollisionRegistry.h"
#include "app/ShortcutRecordingSession.h"
#include "macros/MacroEvaluator.h"
#include "platform/fake/FakeScriptService.h"
#include "platform/fake/FakeWorkspace.h"
#include "providers/JavaScriptRunner.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/WheelTurn.h"
#include "ui/library/WheelPolicy.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

// The editor's option fields and the time of its last save: what a wheel
// turned over a picker must leave as it was.
struct SavedOptions
{
    std::optional<QUuid> groupId;
    ContentType contentType;
    std::optional<QString> codeLanguage;
    CaseSensitivity caseSensitivity;
    std::optional<TriggerMode> triggerMode;
    AppFilterMode appFilterMode;
    QDateTime modifiedAt;

    explicit SavedOptions(const Snippet &snippet)
        : groupId(snippet.groupId)
        , contentType(snippet.contentType)
        , codeLanguage(snippet.codeLanguage)
        , caseSensitivity(snippet.caseSensitivity)
        , triggerMode(snippet.triggerMode)
        , appFilterMode(snippet.appFilterMode)
        , modifiedAt(snippet.modifiedAt)
    { }

    bool operator==(const SavedOptions &) const = default;
};

// The editor as the application runs it: with the wheel policy on, small
// enough that its column scrolls, its options open.
class SnippetEditorWheelTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        m_wheelPolicy = WheelPolicy::keepWheelForFocusedControls();
        code = SnippetFixtures::snippet(QStringLiteral(";rt1"), QStringLiteral("print(1)"));
        code.contentType = ContentType::Code;
        code.codeLanguage = QStringLiteral("python");
        loadLibrary({code}, {SnippetFixtures::group(QStringLiteral("Work"))});
        editor = new SnippetEditor({.binding = bind(code),
            .settings = *settings,
            .pasteboard = pasteboard,
            .focusDelay = focusDelay,
            .sections = SnippetEditorSectionServices {scripts, evaluator, workspace,
                [this] { return std::make_unique<ShortcutRecordingSession>(registry); }, *versions}});
        editor->resize(640, 420);
        editor->show();
        find<QToolButton>(QStringLiteral("snippet-options-disclosure")).click();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        EditorFixture::TearDown();
        m_wheelPolicy.reset();
    }

    QScrollArea &page() const { return *editor->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly); }

    QList<QWidget *> valueControls() const
    {
        QList<QWidget *> controls;
        for (QWidget *widget : editor->findChildren<QWidget *>()) {
            if (WheelPolicy::isValueControl(widget) && widget->isVisible())
                controls << widget;
        }
        return controls;
    }

    static QStringList names(const QList<QWidget *> &controls)
    {
        QStringList names;
        for (const QWidget *control : controls)
            names << control->objectName();
        names.sort();
        return names;
    }

    Snippet code;
    HotkeyCollisionRegistry registry;
    FakeWorkspace workspace;
    FakeScriptService scriptService;
    JavaScriptRunner scripts {scriptService.connector(), [] { return QtFuture::makeReadyFuture(QString()); }};
    MacroEvaluator evaluator {{}};

private:
    std::unique_ptr<QObject> m_wheelPolicy;
};

TEST_F(SnippetEditorWheelTest, TheWheelOverAnUnfocusedPickerScrollsThePageAndChangesNothing)
{
    const QList<QWidget *> controls = valueControls();
    EXPECT_EQ(names(controls),
        QStringList({QStringLiteral("snippet-app-filter-picker"), QStringLiteral("snippet-case-sensitivity-picker"),
            QStringLiteral("snippet-code-language"), QStringLiteral("snippet-content-type"),
            QStringLiteral("snippet-group-picker"), QStringLiteral("snippet-trigger-mode-picker")}));
    const SavedOptions saved(stored(code.id));
    QScrollBar &scrollBar = *page().verticalScrollBar();
    ASSERT_GT(scrollBar.maximum(), 0) << "the column scrolls";

    for (QWidget *control : controls) {
        const std::string name = control->objectName().toStdString();
        auto *picker = qobject_cast<QComboBox *>(control);
        ASSERT_TRUE(picker) << name;
        const int shown = picker->currentIndex();
        page().ensureWidgetVisible(control);
        // Towards the end of the page that has room, a notch at a time, the
        // pointer kept over the picker as the page moves.
        const bool towardsTop = scrollBar.value() > scrollBar.minimum();
        for (int notch = 0; notch < 4; ++notch) {
            const int scrolled = scrollBar.value();
            turnWheel(*control, towardsTop);
            EXPECT_EQ(picker->currentIndex(), shown) << name << " notch " << notch;
            EXPECT_FALSE(control->hasFocus()) << name;
            if (notch == 0) {
                EXPECT_NE(scrollBar.value(), scrolled) << name << ": the page scrolls";
            }
        }
    }
    saveScreenshot(*editor, QStringLiteral("wheel-over-options"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(SavedOptions(current()) == saved) << "the editor changed no option";
    EXPECT_TRUE(SavedOptions(stored(code.id)) == saved) << "nothing was saved";
}

// The wheel still edits where the user asked to: a picker tabbed or
// clicked into takes it.
TEST_F(SnippetEditorWheelTest, APickerWithTheFocusTakesTheWheel)
{
    auto &trigger = find<QComboBox>(QStringLiteral("snippet-trigger-mode-picker"));
    page().ensureWidgetVisible(&trigger);
    const int shown = trigger.currentIndex();
    editor->activateWindow();
    trigger.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return trigger.hasFocus(); }));
    turnWheel(trigger, false);
    EXPECT_EQ(trigger.currentIndex(), shown + 1);
    EXPECT_TRUE(waitUntil([&] { return stored(code.id).triggerMode != code.triggerMode; }));
}

// A value picked with the mouse leaves the picker with the focus; scrolling
// the page on, with the pointer at rest, brings the picker under it. The
// sequence began on the page, so the page goes on scrolling and the picked
// value stays.
TEST_F(SnippetEditorWheelTest, APickerScrolledOntoKeepsTheValuePickedWithTheMouse)
{
    auto &trigger = find<QComboBox>(QStringLiteral("snippet-trigger-mode-picker"));
    QScrollBar &scrollBar = *page().verticalScrollBar();
    page().ensureWidgetVisible(&trigger);
    editor->activateWindow();
    QTest::mouseClick(&trigger, Qt::LeftButton);
    QAbstractItemView &popup = *trigger.view();
    ASSERT_TRUE(waitUntil([&] { return popup.isVisible(); }));
    // Another item, chosen in the open list (the list takes no click this
    // soon after opening: the opening click's release must not pick), one
    // with an item below it for the wheel to turn to.
    ASSERT_GE(trigger.count(), 3);
    const bool down = trigger.currentIndex() + 1 < trigger.count() - 1;
    const int picked = trigger.currentIndex() + (down ? 1 : -1);
    QTest::keyClick(&popup, down ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(&popup, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !popup.isVisible(); }));
    ASSERT_EQ(trigger.currentIndex(), picked);
    const auto savedToFile = [&] {
        const QList<FakeSnippetStoreFiles::LibrarySave> saves = files.librarySaves();
        return !saves.isEmpty() && saves.last().snippets.value(0).triggerMode == current().triggerMode;
    };
    ASSERT_TRUE(waitUntil(savedToFile)) << "the pick is saved";
    // On a desktop the window is active again once its list has closed, with
    // the focus where the click left it: on the picker. The offscreen
    // platform leaves the closed list active.
    QApplication::setActiveWindow(editor);
    ASSERT_TRUE(waitUntil([&] { return trigger.hasFocus(); }));
    const SavedOptions saved(stored(code.id));
    const qsizetype saves = files.librarySaves().size();

    // The pointer rests over the page a notch above the picker's middle; the
    // wheel moves the page's contents up beneath it.
    const int notch = scrollBar.singleStep() * QApplication::wheelScrollLines();
    const QPoint pointer = trigger.mapTo(editor, trigger.rect().center()) - QPoint(0, notch);
    ASSERT_FALSE(WheelPolicy::isValueControl(editor->childAt(pointer)));
    const auto pickerUnderPointer = [&] { return editor->childAt(pointer) == &trigger; };
    for (int notch = 0; notch < 6 && !pickerUnderPointer(); ++notch)
        turnWheelAt(*editor, pointer, false);
    ASSERT_TRUE(pickerUnderPointer()) << "the page brought the picker under the pointer";
    for (int notch = 0; notch < 3; ++notch) {
        const int scrolled = scrollBar.value();
        turnWheelAt(*editor, pointer, false);
        EXPECT_EQ(trigger.currentIndex(), picked) << "notch " << notch;
        if (notch == 0 && scrolled < scrollBar.maximum()) {
            EXPECT_GT(scrollBar.value(), scrolled) << "the page scrolls on";
        }
    }
    saveScreenshot(*editor, QStringLiteral("wheel-after-pick"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(SavedOptions(current()) == saved) << "the editor changed no option";
    EXPECT_TRUE(SavedOptions(stored(code.id)) == saved) << "the store holds the picked value";
    EXPECT_EQ(files.librarySaves().size(), saves) << "nothing more was saved";
}

} // namespace
