#include "FooterHints.h"
#include "platform/fake/FakeWorkspace.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LoadedLibraryStores.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/QuickCreateForm.h"
#include "ui/panels/QuickCreateView.h"
#include "ui/panels/QuickCreateWindowController.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <iostream>
#include <memory>

namespace {

// Quick Create over a real store; the library starts with one group.
class QuickCreateTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        library = std::make_unique<LoadedLibraryStores>(QList<Snippet> {}, QList<SnippetGroup> {work});
        ASSERT_TRUE(library->loaded);
    }

    void TearDown() override
    {
        controller.reset();
        library.reset();
        IsolatedDataTest::TearDown();
    }

    QList<Snippet> &snippets() const { return const_cast<QList<Snippet> &>(library->store->snippets()); }

    std::unique_ptr<QuickCreateForm> form(const std::optional<QuickCreatePrefill> &prefill = std::nullopt)
    {
        return std::make_unique<QuickCreateForm>(*library->store, prefill);
    }

    // The panel's controller, opened and exposed.
    void open(const std::optional<QuickCreatePrefill> &prefill = std::nullopt)
    {
        if (!controller)
            controller = std::make_unique<QuickCreateWindowController>(
                QuickCreateWindowController::Collaborators {*library->store, workspace});
        controller->show(prefill);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel()));
    }

    template <typename Widget> Widget *field(const char *name) const
    {
        return controller->view()->findChild<Widget *>(QString::fromLatin1(name));
    }

    void type(const char *name, const QString &text) { QTest::keyClicks(field<QWidget>(name), text); }

    void saveScreenshot(const QString &state)
    {
        const QString path = QCoreApplication::applicationDirPath() + u"/quick-create-"_qs + state + u".png"_qs;
        EXPECT_TRUE(controller->panel()->grab().save(path));
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    const SnippetGroup work = SnippetFixtures::group(u"Work"_qs);
    std::unique_ptr<LoadedLibraryStores> library;
    FakeWorkspace workspace;
    std::unique_ptr<QuickCreateWindowController> controller;
};

struct CanSaveCase
{
    const char *name;
    QString abbreviation;
    QString content;
    bool canSave;
};

class QuickCreateCanSave : public QuickCreateTest, public ::testing::WithParamInterface<CanSaveCase>
{ };

TEST_P(QuickCreateCanSave, NeedsAValidAbbreviationAndAnyContent)
{
    auto draft = form();
    draft->setAbbreviation(GetParam().abbreviation);
    draft->setContent(GetParam().content);
    EXPECT_EQ(draft->canSave(), GetParam().canSave);
    EXPECT_EQ(draft->save().has_value(), GetParam().canSave);
    EXPECT_EQ(snippets().size(), GetParam().canSave ? 1 : 0) << "nothing is added that cannot be saved";
}

INSTANTIATE_TEST_SUITE_P(Fields, QuickCreateCanSave,
    ::testing::Values(CanSaveCase {"spacesOnly", u"   "_qs, u"x"_qs, false},
        CanSaveCase {"spacedAbbreviation", u" ;s "_qs, u"x"_qs, true},
        CanSaveCase {"controlCharacter", u";\tb"_qs, u"x"_qs, false},
        CanSaveCase {"contentOfASpace", u";s"_qs, u" "_qs, true}, CanSaveCase {"noContent", u";s"_qs, u""_qs, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The abbreviation is saved without the spaces typed around it, which
// could never be typed before a delimiter.
TEST_F(QuickCreateTest, SavesTheAbbreviationTrimmedAndLetsTheGroupsAndSettingsDecideTheRest)
{
    auto draft = form(QuickCreatePrefill {.contentType = ContentType::Code});
    draft->setAbbreviation(u" ;sig "_qs);
    draft->setContent(u"Best"_qs);
    draft->setSelectedGroupId(work.id);
    const std::optional<Snippet> saved = draft->save();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->abbreviation, u";sig"_qs);
    EXPECT_EQ(saved->label, u";sig"_qs) << "an empty label takes the abbreviation";
    EXPECT_EQ(saved->contentType, ContentType::Code);
    EXPECT_FALSE(saved->codeLanguage);
    EXPECT_EQ(saved->groupId, std::optional<QUuid>(work.id));
    EXPECT_FALSE(saved->triggerMode);
    EXPECT_EQ(saved->caseSensitivity, CaseSensitivity::Auto);

    // The same abbreviation again is a second snippet; a label of spaces stays.
    auto again = form(QuickCreatePrefill {.contentType = ContentType::Image});
    again->setAbbreviation(u" ;sig "_qs);
    again->setLabel(u"  "_qs);
    again->setContent(u"x"_qs);
    const std::optional<Snippet> second = again->save();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->label, u"  "_qs);
    EXPECT_EQ(second->contentType, ContentType::PlainText) << "Quick Create makes no image snippets";
    EXPECT_EQ(snippets().size(), 2);
}

// A group deleted while the form is open: a dangling group id would hide the
// snippet from every list by group, so it is saved ungrouped.
TEST_F(QuickCreateTest, AGroupDeletedWhileOpenSavesTheSnippetUngrouped)
{
    open(QuickCreatePrefill {.abbreviation = u";w"_qs, .content = u"w"_qs, .groupId = work.id});
    EXPECT_EQ(field<QComboBox>("quick-create-group")->currentText(), u"Work"_qs);
    library->store->deleteGroup(work.id, false);
    EXPECT_EQ(field<QComboBox>("quick-create-group")->currentText(), u"None"_qs);
    QTest::mouseClick(field<QPushButton>("quick-create-save"), Qt::LeftButton);
    ASSERT_EQ(snippets().size(), 1);
    EXPECT_FALSE(snippets()[0].groupId);
}

TEST_F(QuickCreateTest, OpensFocusedInTheAbbreviationAboveTheCentre)
{
    open();
    FloatingPanel *panel = controller->panel();
    EXPECT_EQ(panel->size(), QSize(480, 340));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->frameGeometry().top(), available.y() + (available.height() - 340) / 2 - 80);
    EXPECT_TRUE(waitUntil([&] { return field<QWidget>("quick-create-abbreviation")->hasFocus(); }));
    EXPECT_FALSE(field<QPushButton>("quick-create-save")->isEnabled());
    EXPECT_EQ(footerHints(*panel), QStringList({u"Esc Cancel"_qs, u"Ctrl+Enter Save"_qs}));
    EXPECT_GE(weakestHintContrast(*panel), readableContrast);
    saveScreenshot(u"empty"_qs);
}

// Return in a line field and Ctrl+Return save an internal form; Return in
// the content breaks the line; one Escape dismisses once.
TEST_F(QuickCreateTest, KeysOfAnInternalForm)
{
    open();
    type("quick-create-abbreviation", u";a"_qs);
    QTest::keyClick(field<QWidget>("quick-create-abbreviation"), Qt::Key_Return);
    EXPECT_TRUE(snippets().isEmpty()) << "no content yet";
    type("quick-create-content", u"one"_qs);
    QTest::keyClick(field<QWidget>("quick-create-content"), Qt::Key_Return);
    type("quick-create-content", u"two"_qs);
    EXPECT_EQ(field<QPlainTextEdit>("quick-create-content")->toPlainText(), u"one\ntwo"_qs);
    EXPECT_TRUE(snippets().isEmpty());
    QTest::keyClick(field<QWidget>("quick-create-content"), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(snippets().size(), 1);
    EXPECT_EQ(snippets()[0].content, u"one\ntwo"_qs);
    EXPECT_TRUE(waitUntil([&] { return !controller->panel()->isVisible(); }));

    open();
    EXPECT_EQ(field<QLineEdit>("quick-create-abbreviation")->text(), u";a"_qs) << "the form keeps its values";
    QTest::keyClick(field<QWidget>("quick-create-label"), Qt::Key_Return);
    EXPECT_EQ(snippets().size(), 2);

    int dismissals = 0;
    auto draft = form();
    QuickCreateView view(*draft, *library->store, false, [&] { ++dismissals; });
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::keyClick(view.findChild<QWidget *>(u"quick-create-content"_qs), Qt::Key_Escape);
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(snippets().size(), 2);
}

// A link's form saves only by the button, is left alone while the user
// types in an open panel, and is cleared however the panel closes.
TEST_F(QuickCreateTest, ALinksFormSavesOnlyByTheButtonAndIsClearedAfterClosing)
{
    open();
    type("quick-create-abbreviation", u";mine"_qs);
    open(QuickCreatePrefill {.abbreviation = u";ext"_qs, .content = u"x"_qs, .isExternal = true});
    EXPECT_EQ(field<QLineEdit>("quick-create-abbreviation")->text(), u";mine"_qs) << "typing wins while open";

    controller->panel()->hide();
    open(QuickCreatePrefill {
        .abbreviation = u";ext"_qs, .label = u"From a link"_qs, .content = u"x"_qs, .isExternal = true});
    EXPECT_EQ(field<QLineEdit>("quick-create-abbreviation")->text(), u";ext"_qs);
    EXPECT_TRUE(controller->showsExternalPrefill());
    EXPECT_EQ(footerHints(*controller->panel()), QStringList({u"Esc Cancel"_qs})) << "no key hint for saving";
    saveScreenshot(u"external"_qs);
    QTest::keyClick(field<QWidget>("quick-create-abbreviation"), Qt::Key_Return);
    QTest::keyClick(field<QWidget>("quick-create-content"), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(snippets().isEmpty()) << "no key saves a link's form";

    // Closed by the window manager: cleared all the same.
    controller->panel()->close();
    EXPECT_TRUE(waitUntil([&] { return !controller->showsExternalPrefill(); }));
    open();
    EXPECT_EQ(field<QLineEdit>("quick-create-abbreviation")->text(), QString());

    open(QuickCreatePrefill {.abbreviation = u";ext"_qs, .content = u"x"_qs, .isExternal = true});
    controller->panel()->hide();
    open(QuickCreatePrefill {.abbreviation = u";ext"_qs, .content = u"x"_qs, .isExternal = true});
    QTest::mouseClick(field<QPushButton>("quick-create-save"), Qt::LeftButton);
    ASSERT_EQ(snippets().size(), 1);
    EXPECT_EQ(snippets()[0].abbreviation, u";ext"_qs);
    EXPECT_FALSE(controller->showsExternalPrefill());
}

} // namespace
