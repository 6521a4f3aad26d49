#include "app/HotkeyCollisionRegistry.h"
#include "app/LibraryBackup.h"
#include "app/ShortcutRecordingSession.h"
#include "clipboard/ClipboardHistoryFixture.h"
#include "expansion/AccessibilityService.h"
#include "macros/MacroEvaluator.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeEventLog.h"
#include "platform/fake/FakeKeyboardLayout.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScriptService.h"
#include "platform/fake/FakeUpdater.h"
#include "providers/JavaScriptRunner.h"
#include "rendering/RtfWriter.h"
#include "testsupport/LoadedLibraryStores.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TextContrast.h"
#include "ui/editor/SnippetEditor.h"
#include "ui/editor/SnippetEditorPreviewSection.h"
#include "ui/editor/model/SnippetEditorBinding.h"
#include "ui/library/HelpView.h"
#include "ui/library/MainWindow.h"
#include "ui/library/StatisticsView.h"
#include "ui/library/Theme.h"
#include "ui/panels/ClipboardHistoryPanel.h"
#include "ui/panels/ClipboardHistoryWindowController.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/MenuBarListModel.h"
#include "ui/panels/MenuBarView.h"
#include "ui/panels/PreferencesView.h"
#include "ui/panels/QuickCreateWindowController.h"
#include "ui/panels/QuickSearchWindowController.h"
#include "ui/transfer/ExportView.h"
#include "ui/transfer/ImportView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

using TextContrast::DrawnText;

struct PaletteCase
{
    const char *name;
    QPalette (*make)();
};

class WindowContrastTest;

struct WindowCase
{
    const char *name;
    // Opens the window in the fixture, which keeps it; returns it shown.
    QWidget *(WindowContrastTest::*open)();
};

// Every window of the program over a small library that fills its lists,
// opened in each palette as the desktop gives it at start, with every text
// it draws measured against its background.
class WindowContrastTest : public ClipboardHistoryFixture,
                           public ::testing::WithParamInterface<std::tuple<WindowCase, PaletteCase>>
{
public:
    QWidget *statistics() { return keep(std::make_unique<StatisticsView>(*library->store)); }

    QWidget *help()
    {
        return keep(std::make_unique<HelpView>(HelpView::Services {
            .settings = *library->settings, .accessibility = *accessibility, .openAccessibilitySettings = [] {}}));
    }

    QWidget *import() { return keep(std::make_unique<ImportView>(*library->store, defaultImporters())); }

    QWidget *exporting()
    {
        return keep(
            std::make_unique<ExportView>(*library->store, [](const QUuid &) { return std::optional<QByteArray>(); }));
    }

    QWidget *quickSearch()
    {
        auto controller
            = std::make_shared<QuickSearchWindowController>(QuickSearchWindowController::Collaborators {*library->store,
                *accessibility, workspace, [](Snippet) -> QCoro::Task<> { co_return; }, std::chrono::milliseconds(1)});
        controller->show();
        m_owners.push_back(controller);
        return controller->panel();
    }

    QWidget *quickCreate()
    {
        auto controller = std::make_shared<QuickCreateWindowController>(
            QuickCreateWindowController::Collaborators {*library->store, workspace});
        controller->show(std::nullopt);
        m_owners.push_back(controller);
        return controller->panel();
    }

    QWidget *trayPanel()
    {
        auto model = std::make_shared<MenuBarListModel>(*library->store);
        model->refresh();
        m_owners.push_back(model);
        auto view = std::make_unique<MenuBarView>(*model, false);
        view->setStatus({.isRunning = true,
            .isAccessibilityEnabled = true,
            .isMonitoring = true,
            .dailyExpansionCount = 3,
            .searchShortcut = u"Super+Shift+T"_qs});
        return keep(std::move(view));
    }

    QWidget *clipboardHistory()
    {
        for (const QString &text : {u"Meeting notes for Monday"_qs, u"https://example.org/a/long/path"_qs})
            copy(text);
        auto controller = std::make_shared<ClipboardHistoryWindowController>(*service, workspace);
        controller->showPanel();
        m_owners.push_back(controller);
        return controller->panel();
    }

    QWidget *emptyClipboardHistory()
    {
        auto controller = std::make_shared<ClipboardHistoryWindowController>(*service, workspace);
        controller->showPanel();
        m_owners.push_back(controller);
        return controller->panel();
    }

    QWidget *mainWindow()
    {
        auto window = std::make_unique<MainWindow>(MainWindow::Collaborators {
            .store = *library->store,
            .accessibility = *accessibility,
            .bannerActions = {.openSetup = [](QWidget *) {}, .relaunch = [] {}},
        });
        return keep(std::move(window));
    }

    QWidget *preferencesTab(const QString &title)
    {
        backup = std::make_unique<LibraryBackup>(
            LibraryBackup::Collaborators {*library->store, *library->settings, library->persistence, loginItem});
        auto view = std::make_unique<PreferencesView>(PreferencesView::Collaborators {
            .settings = *library->settings,
            .snippets = *library->store,
            .accessibility = *accessibility,
            .loginItem = loginItem,
            .updater = updater,
            .sync = nullptr,
            .makeRecording = [this] { return std::make_unique<ShortcutRecordingSession>(registry, layout); },
            .openAccessibilitySettings = [](QWidget *) {},
            .backup = backup->actions(),
            .characterForKeyCode = [this](quint16 keyCode) { return layout->character(keyCode); },
        });
        QTabWidget &tabs = view->tabs();
        for (int index = 0; index < tabs.count(); ++index) {
            if (tabs.tabText(index) == title)
                tabs.setCurrentIndex(index);
        }
        return keep(std::move(view));
    }

    // The editor of a rich-text snippet whose text and link take the
    // document's own colours, with its preview.
    QWidget *richTextEditor()
    {
        return keep(std::make_unique<SnippetEditor>(SnippetEditor::Collaborators {
            .binding = std::make_unique<SnippetEditorBinding>(*library->store, richSignature),
            .settings = *library->settings,
            .pasteboard = pasteboard,
            .sections = SnippetEditorSectionServices {scripts, evaluator, workspace,
                [this] { return std::make_unique<ShortcutRecordingSession>(registry); }, *library->versions}}));
    }

    // The preview of a link copied from a page under a light theme, which
    // brought its blue along.
    QWidget *richTextPreview()
    {
        auto window = std::make_unique<QWidget>();
        window->resize(480, 200);
        auto binding = std::make_shared<SnippetEditorBinding>(*library->store, richSignature);
        m_owners.push_back(binding);
        auto *preview = new SnippetEditorPreviewSection(*binding, {scripts, evaluator, *library->store});
        RichText text = richText();
        RichTextAttributes blueLink;
        blueLink.link = u"https://example.org/"_qs;
        blueLink.foreground = qRgb(0, 0, 255);
        blueLink.underline = true;
        text.append(u" Visit our blue website"_qs, blueLink);
        preview->setRichText(text);
        (new QVBoxLayout(window.get()))->addWidget(preview);
        return keep(std::move(window));
    }

    QWidget *generalPreferences() { return preferencesTab(u"General"_qs); }
    QWidget *expansionPreferences() { return preferencesTab(u"Expansion"_qs); }
    QWidget *syncPreferences() { return preferencesTab(u"Sync"_qs); }
    QWidget *advancedPreferences() { return preferencesTab(u"Advanced"_qs); }

protected:
    void SetUp() override
    {
        ClipboardHistoryFixture::SetUp();
        // As the application does at start.
        m_readableSecondaryText = Theme::keepSecondaryTextReadable();
        TextContrast::switchApplicationPalette(std::get<1>(GetParam()).make());
        startHydrated();
        provider.trusted = true;
        accessibility = std::make_unique<AccessibilityService>(provider);
        const SnippetGroup work = SnippetFixtures::group(u"Work"_qs);
        Snippet signature = SnippetFixtures::snippet(u";sig"_qs, u"Best regards, Ann"_qs);
        signature.label = u"Signature"_qs;
        signature.groupId = work.id;
        signature.useCount = 12;
        signature.lastUsedAt = QDateTime::currentDateTimeUtc().addSecs(-600);
        Snippet address = SnippetFixtures::snippet(u";addr"_qs, u"1 Main Street"_qs);
        address.label = u"Address"_qs;
        Snippet twin = SnippetFixtures::snippet(u";addr"_qs, u"2 Side Street"_qs);
        twin.label = u"Old address"_qs;
        richSignature = SnippetFixtures::snippet(u";rt1"_qs, richText().text());
        richSignature.label = u"Rich signature"_qs;
        richSignature.contentType = ContentType::RichText;
        richSignature.richTextData = RtfWriter::write(richText());
        library = std::make_unique<LoadedLibraryStores>(
            QList<Snippet> {signature, address, twin, richSignature}, QList {work});
        ASSERT_TRUE(library->loaded);
    }

    void TearDown() override
    {
        m_windows.clear();
        m_owners.clear();
        backup.reset();
        library.reset();
        accessibility.reset();
        m_readableSecondaryText.reset();
        TextContrast::switchApplicationPalette(m_saved);
        ClipboardHistoryFixture::TearDown();
    }

    QWidget *keep(std::unique_ptr<QWidget> window)
    {
        window->show();
        m_windows.push_back(std::move(window));
        return m_windows.back().get();
    }

    // Text and a link in the document's own colours, as word processors and
    // this editor write them.
    static RichText richText()
    {
        RichText text(u"Best regards, Ann. "_qs, {});
        RichTextAttributes link;
        link.link = u"https://example.org/ann"_qs;
        link.underline = true;
        text.append(u"Ann's page"_qs, link);
        return text;
    }

    FakeAccessibilityProvider provider;
    std::unique_ptr<AccessibilityService> accessibility;
    Snippet richSignature;
    FakeEventLog log;
    FakePasteboard pasteboard {log};
    FakeScriptService scriptService;
    JavaScriptRunner scripts {scriptService.connector(), [] { return QString(); }};
    MacroEvaluator evaluator {{}};
    std::unique_ptr<LoadedLibraryStores> library;
    std::unique_ptr<LibraryBackup> backup;
    HotkeyCollisionRegistry registry;
    std::shared_ptr<FakeKeyboardLayout> layout = std::make_shared<FakeKeyboardLayout>();
    FakeLoginItem loginItem;
    FakeUpdater updater;

private:
    QPalette m_saved = QApplication::palette();
    std::unique_ptr<QObject> m_readableSecondaryText;
    std::vector<std::unique_ptr<QWidget>> m_windows;
    std::vector<std::shared_ptr<void>> m_owners;
};

TEST_P(WindowContrastTest, EveryTextReadsAgainstItsBackground)
{
    const auto &[window, palette] = GetParam();
    QWidget *shown = (this->*window.open)();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    QCoreApplication::processEvents();
    // A run at a larger desktop font keeps its pictures apart.
    const QString fontDpi = qEnvironmentVariable("QT_FONT_DPI");
    const QString name = QStringLiteral("%1-%2%3").arg(
        QLatin1String(window.name), QLatin1String(palette.name), fontDpi.isEmpty() ? QString() : u"-dpi"_qs + fontDpi);
    EXPECT_TRUE(shown->grab().save(QCoreApplication::applicationDirPath() + u"/contrast-"_qs + name + u".png"_qs));

    const QList<DrawnText> texts = TextContrast::measure(*shown);
    ASSERT_FALSE(texts.isEmpty()) << "the window draws texts";
    const DrawnText *weakest = &texts.front();
    for (const DrawnText &text : texts) {
        EXPECT_GE(text.contrast, text.required()) << text.describe().toStdString();
        if (text.contrast / text.required() < weakest->contrast / weakest->required())
            weakest = &text;
    }
    std::cout << "lowest contrast " << name.toStdString() << ": " << weakest->describe().toStdString() << std::endl;
}

void PrintTo(const WindowCase &window, std::ostream *out)
{
    *out << window.name;
}

void PrintTo(const PaletteCase &palette, std::ostream *out)
{
    *out << palette.name;
}

const WindowCase windows[] {
    {"statistics", &WindowContrastTest::statistics},
    {"help", &WindowContrastTest::help},
    {"import", &WindowContrastTest::import},
    {"export", &WindowContrastTest::exporting},
    {"quickSearch", &WindowContrastTest::quickSearch},
    {"quickCreate", &WindowContrastTest::quickCreate},
    {"trayPanel", &WindowContrastTest::trayPanel},
    {"clipboardHistory", &WindowContrastTest::clipboardHistory},
    {"emptyClipboardHistory", &WindowContrastTest::emptyClipboardHistory},
    {"mainWindow", &WindowContrastTest::mainWindow},
    {"richTextEditor", &WindowContrastTest::richTextEditor},
    {"richTextPreview", &WindowContrastTest::richTextPreview},
    {"generalPreferences", &WindowContrastTest::generalPreferences},
    {"expansionPreferences", &WindowContrastTest::expansionPreferences},
    {"syncPreferences", &WindowContrastTest::syncPreferences},
    {"advancedPreferences", &WindowContrastTest::advancedPreferences},
};

const PaletteCase palettes[] {
    {"light", &TextContrast::lightPalette},
    {"dark", &TextContrast::darkPalette},
    {"highContrast", &TextContrast::highContrastPalette},
};

INSTANTIATE_TEST_SUITE_P(Windows, WindowContrastTest,
    ::testing::Combine(::testing::ValuesIn(windows), ::testing::ValuesIn(palettes)),
    [](const auto &info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

} // namespace
