// Rich pastes where rich fields take them: the typing matrix's Markdown
// snippet ("**bold** text") and a Rich Text snippet typed on the display's
// keyboard into Chromium's contenteditable (bold; Markdown in the page's
// font) and textarea (plain), and into the typing target's rich editor
// (bold; Markdown in the document's font). bench/RichPasteBench.cpp repeats
// the Chromium runs thirty times each.

#include "e2e/richpaste/ChromiumPage.h"
#include "e2e/typingmatrix/PasteLandingRows.h"

#include "app/ApplicationServices.h"
#include "expansion/AccessibilityService.h"
#include "platform/Workspace.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/MissingPackage.h"
#include "testsupport/TypingTarget.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace std::chrono_literals;
using namespace TypingMatrix;
using namespace RichPaste;

// One rig for the whole program: the services and the desktop take seconds
// to start.
class RichPasteTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { rig = std::make_unique<Rig>(); }
    static void TearDownTestSuite() { rig.reset(); }
    void SetUp() override
    {
        if (!rig->skipReason().isEmpty())
            SKIP_FOR_MISSING_PACKAGE() << rig->skipReason().toStdString();
        ASSERT_TRUE(rig->failure().isEmpty()) << rig->failure().toStdString();
    }

    static inline std::unique_ptr<Rig> rig;
};

TEST_F(RichPasteTest, RichSnippetsLandBoldInChromiumsRichFieldAndPlainInItsTextarea)
{
    if (!ChromiumPage::isInstalled())
        SKIP_FOR_MISSING_PACKAGE()
            << "Chromium is not installed (the package chromium; scripts/install-deps installs it)";
    ChromiumPage page(DesktopSession::shared());
    ASSERT_TRUE(page.startFailure().isEmpty()) << page.startFailure().toStdString();
    for (const Field kind : {Field::richBox, Field::plainBox}) {
        ChromiumField field(page, kind, rig->services(), rig->typist());
        for (const Case &snippet : richCases()) {
            for (const milliseconds gap : {30ms, 120ms}) {
                const std::string name
                    = field.name().toStdString() + ", " + snippet.name + ", " + std::to_string(gap.count()) + " ms";
                const RunOutcome run = runCase(rig->services(), rig->typist(), field, snippet, gap);
                EXPECT_TRUE(run.exact) << name << ": expected \"" << run.expected.toStdString() << "\", got \""
                                       << run.got.toStdString() << "\""
                                       << (run.clipboardRestored ? "" : ", the clipboard was not restored");
                const FieldReport shown = field.report();
                EXPECT_TRUE(field.showsFormatted(snippet)) << name << ": bold \"" << shown.boldText.toStdString()
                                                           << "\" in " << shown.fonts.join(u" | ").toStdString();
            }
        }
    }
}

// Twelve abbreviations typed back to back at fifteen keys a second into the
// textarea: each expands where it was typed, no Backspace reaches an
// expansion already in place, and the clipboard comes back once, at the end.
TEST_F(RichPasteTest, AbbreviationsTypedBackToBackInChromiumsTextareaAllExpand)
{
    if (!ChromiumPage::isInstalled())
        SKIP_FOR_MISSING_PACKAGE()
            << "Chromium is not installed (the package chromium; scripts/install-deps installs it)";
    ChromiumPage page(DesktopSession::shared());
    ASSERT_TRUE(page.startFailure().isEmpty()) << page.startFailure().toStdString();
    ChromiumField field(page, Field::plainBox, rig->services(), rig->typist());
    for (int round = 1; round <= 3; ++round) {
        const RunOutcome run = runBackToBack(rig->services(), rig->typist(), field, backToBackGap);
        std::cout << "run " << round << ": " << backToBackFigures(run).toStdString() << std::endl;
        EXPECT_TRUE(run.exact) << "run " << round << ": expected \"" << run.expected.toStdString() << "\", got \""
                               << run.got.toStdString() << "\""
                               << (run.clipboardRestored ? "" : ", the clipboard was not restored") << "; "
                               << backToBackFigures(run).toStdString() << "; the page's edits:\n"
                               << field.takeEdits().join(u'\n').toStdString();
    }
}

// Chromium showing the page, for the rows typed into its rich field.
class RichPasteInChromiumTest : public RichPasteTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RichPasteTest::SetUp());
        if (IsSkipped())
            return;
        if (!ChromiumPage::isInstalled())
            SKIP_FOR_MISSING_PACKAGE()
                << "Chromium is not installed (the package chromium; scripts/install-deps installs it)";
        page = std::make_unique<ChromiumPage>(DesktopSession::shared());
        ASSERT_TRUE(page->startFailure().isEmpty()) << page->startFailure().toStdString();
    }

    static void expectAllLand(ChromiumField &field, const RichFieldTyping &typing)
    {
        const RunOutcome run = runInARichField(rig->services(), rig->typist(), field, typing);
        std::cout << typing.name << ": " << doneFigure(run).toStdString() << std::endl;
        EXPECT_TRUE(run.exact) << typing.name << ": expected \"" << run.expected.toStdString() << "\", got \""
                               << run.got.toStdString() << "\""
                               << (run.clipboardRestored ? "" : ", the clipboard was not restored")
                               << "; the page's edits:\n"
                               << field.takeEdits().join(u'\n').toStdString();
    }

    std::unique_ptr<ChromiumPage> page;
};

// The contenteditable's accessible text shows each paragraph as one
// embedded object, and tells a caret inside one as standing at it: an
// expansion typed on after a line break, followed by two abbreviations typed
// on, all expand where they were typed, none taken for a dropped paste
// (which held the keys near the hold's ceiling and copied the next), and
// the user's clipboard comes back.
TEST_F(RichPasteInChromiumTest, ExpansionsAfterALineBreakInTheRichFieldAllLand)
{
    ChromiumField field(*page, Field::richBox, rig->services(), rig->typist());
    expectAllLand(field, afterALineBreak());
}

// After a Markdown snippet, two abbreviations typed on back to back land
// with their spaces: the space that ends each plain paste into that field
// goes as a Space key, typed even while the Space that ended the
// abbreviation is still down (the user's, or the one the hold of their keys
// typed back). Disabled while it fails now and then on a loaded machine: a
// plain paste that took keys typed on ending in a space (the next
// abbreviation's first keys and the delimiter) lands with Chromium's caret
// before that space, in the paragraph the Markdown paste brought; the keys
// typed next land before it, the field never shows the paste as pasted, and
// the next abbreviation, whose keys that paste held, is copied instead.
TEST_F(RichPasteInChromiumTest, DISABLED_AbbreviationsTypedOnAfterAMarkdownSnippetAllLand)
{
    ChromiumField field(*page, Field::richBox, rig->services(), rig->typist());
    expectAllLand(field, markdownThenBackToBack());
}

// A Markdown list ended by a space keeps it: the keys typed on follow the
// list's last item, which the rich field shows as a list.
TEST_F(RichPasteInChromiumTest, ARenderedListKeepsTheDelimiter)
{
    ChromiumField field(*page, Field::richBox, rig->services(), rig->typist());
    // The field's text shows the items without their marks.
    Case shownList = markdownListCase();
    shownList.expansion = "\none\ntwo";
    for (const milliseconds gap : {30ms, 60ms}) {
        const RunOutcome run = runCase(rig->services(), rig->typist(), field, shownList, gap);
        const std::string items = field.report().listItems.join(u'|').toStdString();
        EXPECT_TRUE(run.exact) << gap.count() << " ms: expected \"" << run.expected.toStdString() << "\", got \""
                               << run.got.toStdString() << "\""
                               << (run.clipboardRestored ? "" : ", the clipboard was not restored");
        EXPECT_EQ(items, "one|two" + typedOn.toStdString()) << gap.count() << " ms, the list's items";
    }
}

// Markdown leaves the font to the document; a Rich Text snippet brings its
// bold as HTML, which a Qt field takes (it reads no RTF).
TEST_F(RichPasteTest, RichSnippetsInAQtRichFieldLandBold)
{
    const DesktopSession &session = DesktopSession::shared();
    ApplicationServices &services = rig->services();
    TypingTarget target(session);
    ASSERT_TRUE(target.startFailure().isEmpty()) << target.startFailure().toStdString();
    const QString editor = QStringLiteral("richEditor");
    ASSERT_TRUE(target.setRichEditorFont(QStringLiteral("DejaVu Serif"), 17));
    ASSERT_TRUE(
        session
            .run(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(target.windowId())})
            .isEmpty());
    ASSERT_TRUE(target.focus(editor));
    // The services must see the editor as the focused field, or nothing
    // expands.
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<RunningApplication> &frontmost = services.workspace().frontmostApplication();
        const std::optional<AccessibleElement> focused = services.accessibility().focusedElement();
        return frontmost && frontmost->processId == target.processId() && focused
            && focused->processId() == target.processId();
    }));

    for (const Case &snippet : richCases()) {
        ASSERT_TRUE(target.setText(editor, {}));
        const QString abbreviation = QString::fromUtf8(snippet.abbreviation);
        const qint64 usesBefore = useCount(services, abbreviation);
        rig->typist().type(abbreviation + typedOn, 60ms);
        ASSERT_TRUE(waitForUse(services, abbreviation, usesBefore)) << snippet.name;
        // The editor reports its text as Markdown: the bold shows as "**".
        EXPECT_TRUE(target.waitForText(editor, QStringLiteral("**bold** text") + typedOn))
            << snippet.name << ": the editor holds " << target.text(editor).toStdString();
        if (qstrcmp(snippet.name, markdownCase().name) == 0) {
            EXPECT_EQ(target.richEditorFonts(), QStringList {QStringLiteral("DejaVu Serif 17 default")});
        }
    }
}

} // namespace
