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
#include "ui/panels/ExpansionNotificationWindowController.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/MenuBarListModel.h"
#include "ui/panels/MenuBarView.h"
#include "ui/panels/PreferencesView.h"
#include "ui/panels/QuickCreateWindowController.h"
#include "ui/panels/QuickSearchResults.h"
#include "ui/panels/QuickSearchWindowController.h"
#include "ui/transfer/ExportView.h"
#include "ui/transfer/ImportView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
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
        auto controller = std::make_shared<ClipboardHistoryWindowController>(
            *service, workspace, ClipboardHistoryWindowController::PastePick {});
        controller->showPanel();
        m_owners.push_back(controller);
        return controller->panel();
    }

    QWidget *emptyClipboardHistory()
    {
        auto controller = std::make_shared<ClipboardHistoryWindowController>(
            *service, workspace, ClipboardHistoryWindowController::PastePick {});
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

    // The library filtered by a search, its first row selected: the match
    // marked inside the selection.
    QWidget *filteredMainWindow()
    {
        auto *window = static_cast<MainWindow *>(mainWindow());
        // The editor beside the list is another window's business.
        window->setEditorFactory([](const Snippet &, std::function<void()>, std::function<void()>, QWidget *parent) {
            return new QWidget(parent);
        });
        QTest::keyClicks(window->findChild<QLineEdit *>(u"snippet-search-field"_qs), u"ad"_qs);
        auto *list = window->findChild<QListView *>(u"snippet-list"_qs);
        EXPECT_TRUE(waitUntil([list] { return list->model()->rowCount() == 2; }));
        list->setCurrentIndex(list->model()->index(0, 0));
        return window;
    }

    // Quick Search with a query that several snippets match, the first
    // result chosen.
    QWidget *quickSearchTyped()
    {
        QWidget *panel = quickSearch();
        QTest::keyClicks(panel->findChild<QLineEdit *>(), u"s"_qs);
        auto *results = panel->findChild<QListView *>();
        EXPECT_TRUE(waitUntil([results] { return results->model()->rowCount() >= 2; }));
        return panel;
    }

    // The main window at the least size it allows.
    QWidget *smallestMainWindow()
    {
        QWidget *window = mainWindow();
        window->resize(window->minimumSize());
        return window;
    }

    // The notice of a snippet copied while a fill-in waits, the longest
    // line a copy notice says.
    QWidget *copyNotice()
    {
        auto controller = std::make_shared<ExpansionNotificationWindowController>(workspace);
        controller->show(SnippetFixtures::snippet(u";sig"_qs, u"Best regards"_qs), NotificationStyle::Subtle,
            CopyReason::fillInWaits, std::nullopt);
        m_owners.push_back(controller);
        return controller->panel();
    }

    // The tray panel with the keyboard on its first snippet.
    QWidget *trayPanelByKeyboard()
    {
        auto *view = static_cast<MenuBarView *>(trayPanel());
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view));
        view->focusFirstSnippet();
        return view;
    }

    // The editor's note on spaces typed around an abbreviation.
    QWidget *trimmedAbbreviationNote()
    {
        QWidget *editor = richTextEditor();
        auto *field = editor->findChild<QLineEdit *>(u"snippet-abbreviation-field"_qs);
        field->selectAll();
        QTest::keyClicks(field, u" ;rt1 "_qs);
        EXPECT_TRUE(editor->findChild<QWidget *>(u"snippet-abbreviation-trimmed-note"_qs)->isVisible());
        return editor;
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
        // A desktop whose font the user made larger, the pixels unscaled (a
        // forced font DPI scales the windows with it).
        if (const int points = qEnvironmentVariableIntValue("VERBATIX_TEST_FONT_POINTS"); points > 0) {
            QFont larger = m_savedFont;
            larger.setPointSize(points);
            QApplication::setFont(larger);
        }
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
        QApplication::setFont(m_savedFont);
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
    JavaScriptRunner scripts {scriptService.connector(), [] { return QtFuture::makeReadyFuture(QString()); }};
    MacroEvaluator evaluator {{}};
    std::unique_ptr<LoadedLibraryStores> library;
    std::unique_ptr<LibraryBackup> backup;
    HotkeyCollisionRegistry registry;
    std::shared_ptr<FakeKeyboardLayout> layout = std::make_shared<FakeKeyboardLayout>();
    FakeLoginItem loginItem;
    FakeUpdater updater;

private:
    QPalette m_saved = QApplication::palette();
    QFont m_savedFont = QApplication::font();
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

// Every text the window's widgets hold, whole: what a drawn text ending in
// an ellipsis must be part of unless it was shortened to fit.
QStringList wholeTexts(const QWidget &window)
{
    QStringList texts;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts << label->text();
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts << button->text();
        const auto *view = qobject_cast<const QAbstractItemView *>(widget);
        if (!view || !view->model())
            continue;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
            for (int role = Qt::UserRole; role < Qt::UserRole + 64; ++role) {
                if (const QVariant value = index.data(role); value.typeId() == QMetaType::QString)
                    texts << value.toString();
            }
            texts << index.data(Qt::DisplayRole).toString();
        }
    }
    return texts;
}

// Nothing is cut: no text is shortened with an ellipsis, none runs past
// the part of its widget on show, and nothing needs a sideways scroll bar.
TEST_P(WindowContrastTest, NothingIsCut)
{
    const auto &[window, palette] = GetParam();
    QWidget *shown = (this->*window.open)();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    QCoreApplication::processEvents();
    const QString name = QStringLiteral("%1-%2").arg(QLatin1String(window.name), QLatin1String(palette.name));
    EXPECT_TRUE(shown->grab().save(QCoreApplication::applicationDirPath() + u"/layout-"_qs + name + u".png"_qs));

    for (const QScrollBar *bar : shown->findChildren<QScrollBar *>()) {
        EXPECT_FALSE(bar->orientation() == Qt::Horizontal && bar->isVisible())
            << "a sideways scroll bar in " << bar->parentWidget()->objectName().toStdString();
    }
    const QStringList whole = wholeTexts(*shown);
    for (const DrawnText &text : TextContrast::measure(*shown)) {
        if (text.text.endsWith(u'\u2026')) {
            EXPECT_TRUE(std::any_of(
                whole.cbegin(), whole.cend(), [&](const QString &source) { return source.contains(text.text); }))
                << "shortened: " << text.describe().toStdString();
        }
        // A pixel either side for rounding.
        EXPECT_TRUE(
            text.drawnArea.left() >= text.shownArea.left() - 1 && text.drawnArea.right() <= text.shownArea.right() + 1)
            << "cut at the side: " << text.describe().toStdString();
    }
}

// A row the user is on (selected, current under the keyboard, or Quick
// Search's chosen result) and a row next to it that is not.
struct MarkedRow
{
    const QAbstractItemView *view;
    QModelIndex row;
    QModelIndex neighbour;
};

bool isMarked(const QAbstractItemView &view, const QModelIndex &row)
{
    if (qobject_cast<const QuickSearchResults *>(view.model()))
        return row.data(QuickSearchResults::IsSelectedRole).toBool();
    // A heading the keyboard cannot stop on is no one's row.
    return view.selectionModel()->isSelected(row)
        || (view.hasFocus() && view.currentIndex() == row && row.flags().testFlag(Qt::ItemIsSelectable));
}

QList<MarkedRow> markedRows(QWidget &window)
{
    QList<MarkedRow> found;
    for (const QAbstractItemView *view : window.findChildren<QAbstractItemView *>()) {
        if (!view->isVisible() || !view->model())
            continue;
        const int rows = view->model()->rowCount(view->rootIndex());
        const auto onShow
            = [view](const QModelIndex &row) { return !(view->visualRect(row) & view->viewport()->rect()).isEmpty(); };
        for (int r = 0; r < rows; ++r) {
            const QModelIndex row = view->model()->index(r, 0, view->rootIndex());
            if (!isMarked(*view, row) || !onShow(row))
                continue;
            for (const int other : {r + 1, r - 1}) {
                const QModelIndex neighbour = view->model()->index(other, 0, view->rootIndex());
                if (neighbour.isValid() && onShow(neighbour) && !isMarked(*view, neighbour)) {
                    found.append({view, row, neighbour});
                    break;
                }
            }
        }
    }
    return found;
}

QColor mostCommonColour(const QImage &image, const QList<QRect> &areas)
{
    std::map<QRgb, int> counts;
    for (const QRect &area : areas) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                ++counts[image.pixel(x, y)];
        }
    }
    const auto most
        = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor(most->first);
}

// A selected or current row must stand out from the rows around it at
// 3:1: its edge (a fill, or an outline where the fill does not) against the
// neighbour's background.
TEST_P(WindowContrastTest, SelectedAndCurrentRowsStandOutFromTheirNeighbours)
{
    const auto &[window, palette] = GetParam();
    QWidget *shown = (this->*window.open)();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    QCoreApplication::processEvents();
    QImage picture(shown->size(), QImage::Format_RGB32);
    // Translucent panels are seen over a window-coloured desktop.
    picture.fill(shown->palette().color(QPalette::Window));
    {
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, shown->grab());
    }
    const QList<MarkedRow> rows = markedRows(*shown);
    for (const MarkedRow &marked : rows) {
        const auto inWindow = [&](const QModelIndex &row) {
            const QRect visible = marked.view->visualRect(row) & marked.view->viewport()->rect();
            return QRect(marked.view->viewport()->mapTo(shown, visible.topLeft()), visible.size()) & picture.rect();
        };
        const QRect row = inWindow(marked.row);
        ASSERT_GT(row.width(), 24);
        ASSERT_GT(row.height(), 12);
        // Two pixels along each side, clear of rounded corners.
        const int corner = 8;
        const QList<QRect> edge {QRect(row.left(), row.top() + corner, 2, row.height() - 2 * corner),
            QRect(row.right() - 1, row.top() + corner, 2, row.height() - 2 * corner),
            QRect(row.left() + corner, row.top(), row.width() - 2 * corner, 2),
            QRect(row.left() + corner, row.bottom() - 1, row.width() - 2 * corner, 2)};
        const QColor mark = mostCommonColour(picture, edge);
        const QColor around = mostCommonColour(picture, {inWindow(marked.neighbour)});
        EXPECT_GE(TextContrast::ratio(mark, around), 3.0)
            << marked.view->objectName().toStdString() << " row " << marked.row.row() << ": "
            << mark.name().toStdString() << " next to " << around.name().toStdString();
    }
    std::cout << rows.size() << " marked rows" << std::endl;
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
    {"quickSearchTyped", &WindowContrastTest::quickSearchTyped},
    {"quickCreate", &WindowContrastTest::quickCreate},
    {"trayPanel", &WindowContrastTest::trayPanel},
    {"clipboardHistory", &WindowContrastTest::clipboardHistory},
    {"emptyClipboardHistory", &WindowContrastTest::emptyClipboardHistory},
    {"mainWindow", &WindowContrastTest::mainWindow},
    {"smallestMainWindow", &WindowContrastTest::smallestMainWindow},
    {"copyNotice", &WindowContrastTest::copyNotice},
    {"filteredMainWindow", &WindowContrastTest::filteredMainWindow},
    {"trayPanelByKeyboard", &WindowContrastTest::trayPanelByKeyboard},
    {"trimmedAbbreviationNote", &WindowContrastTest::trimmedAbbreviationNote},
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
