#include "TransferDialogFixture.h"

#include "ui/transfer/DuplicateResolutionView.h"
#include "ui/transfer/FormatInfoView.h"
#include "ui/transfer/ImportPreviewModel.h"
#include "ui/transfer/ImportPreviewView.h"
#include "ui/transfer/ImportSnippetRow.h"
#include "ui/transfer/ImportView.h"
#include "ui/transfer/SnippetImportSourceCard.h"

#include <QHelpEvent>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

namespace {

ImportedSnippet imported(const QString &abbreviation, const QString &content = u"imported"_s,
    std::optional<QString> label = std::nullopt, bool enabled = true)
{
    return ImportedSnippet {QUuid::createUuid(), abbreviation, content, std::move(label), std::nullopt, enabled};
}

ImportResult readResult(QList<ImportedGroup> groups, QList<ImportedSnippet> ungrouped)
{
    ImportResult result;
    result.groups = std::move(groups);
    result.ungroupedSnippets = std::move(ungrouped);
    result.importSource = ImportSource {ImportSourceType::RaycastJSON, u"file.json"_s, SnippetFixtures::fixedTime()};
    return result;
}

class ImportViewTest : public TransferDialogTest
{
protected:
    // Opens the dialog with the real importers, or with one that answers
    // every read with `outcome`.
    void open(Importers importers = defaultImporters())
    {
        dialog = showImportDialog(mainWindow.get(), *store, std::move(importers));
        ASSERT_TRUE(dialog->isVisible());
    }

    void openAnswering(const ImportOutcome &outcome)
    {
        open([outcome](SnippetImportSource) { return [outcome](const QString &) { return outcome; }; });
    }

    void chooseSource(const QString &key) { child<QAbstractButton>(dialog, u"import-source-"_s + key)->click(); }

    // Picks `path` in the file dialog and waits for the preview.
    void pick(const QString &path, const QString &button = u"import-choose-file"_s)
    {
        child<QPushButton>(dialog, button)->click();
        QFileDialog *picker = dialog->filePicker();
        ASSERT_TRUE(picker);
        ASSERT_TRUE(picker->testOption(QFileDialog::DontUseNativeDialog));
        choose(picker, path);
    }

    void readPreview(const QString &key, const QString &path)
    {
        chooseSource(key);
        pick(path);
        // The rows follow the counts: they are worked out off the main thread.
        ASSERT_TRUE(waitUntil([this] {
            return shown(dialog, u"import-preview"_s) && child<QTreeView>(dialog, u"import-preview-list"_s)->model();
        }));
    }

    // The preview of `count` snippets ";many0", ";many1"...
    void readPreviewOfMany(int count)
    {
        QList<ImportedSnippet> many;
        for (int number = 0; number < count; ++number)
            many.append(imported(u";many"_s + QString::number(number)));
        openAnswering(readResult({}, many));
        readPreview(u"raycast"_s, fixture(u"raycast/snippets.json"_s));
    }

    ImportPreviewModel &previewModel()
    {
        return *static_cast<ImportPreviewModel *>(child<QTreeView>(dialog, u"import-preview-list"_s)->model());
    }

    QPushButton *button(const QString &name) { return child<QPushButton>(dialog, name); }

    QPointer<ImportView> dialog;
};

TEST_F(ImportViewTest, OpensOnTheSixSourcesWithOnlyCancel)
{
    open();
    EXPECT_EQ(dialog->parentWidget(), mainWindow.get());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->size(), QSize(600, 600));
    EXPECT_EQ(dialog->minimumSize(), QSize(500, 500));

    const QList<SnippetImportSourceCard *> cards = dialog->findChildren<SnippetImportSourceCard *>();
    QStringList names;
    QList<QPoint> places;
    for (auto *card : cards) {
        names << card->accessibleName();
        places << card->pos();
        EXPECT_EQ(card->size(), QSize(170, 130));
        EXPECT_EQ(card->focusPolicy(), Qt::StrongFocus);
    }
    EXPECT_EQ(names,
        QStringList({u"Import from TextExpander, Import snippets from TextExpander"_s,
            u"Import from TypeIt4Me, Import snippets from TypeIt4Me"_s,
            u"Import from Raycast, Import Raycast JSON snippets"_s,
            u"Import from Espanso, Import Espanso YAML matches"_s,
            u"Import from Alfred, Import Alfred snippet collections"_s,
            u"Import from aText, Import aText CSV or JSON exports"_s}));
    ASSERT_EQ(places.size(), 6);
    EXPECT_EQ(places[1].x() - places[0].x(), 170 + 16);
    EXPECT_EQ(places[3].y() - places[0].y(), 130 + 16);
    EXPECT_EQ(places[3].x(), places[0].x());
    EXPECT_TRUE(cards[0]->hasFocus() || dialog->focusWidget() == cards[0]);
    const auto *ownExport = child<QPushButton>(dialog, u"import-source-verbatix-json"_s);
    EXPECT_EQ(ownExport->accessibleName(), u"Import from Verbatix JSON, Bring back a Verbatix JSON export"_s);
    EXPECT_GT(ownExport->y(), places[3].y() + 130);

    EXPECT_TRUE(shown(dialog, u"import-cancel"_s));
    EXPECT_FALSE(shown(dialog, u"import-back"_s));
    EXPECT_FALSE(shown(dialog, u"import-import"_s));
    saveScreenshot(dialog, u"import-sources"_s);
}

struct FormatsCase
{
    QString key;
    QStringList entries; // "title|description|icon"
    bool folderButton;
    QString prompt;
};

class ImportFormatsTest : public ImportViewTest, public ::testing::WithParamInterface<FormatsCase>
{ };

TEST_P(ImportFormatsTest, TheFileStepNamesTheSourceAndItsFormats)
{
    open();
    chooseSource(GetParam().key);
    ASSERT_TRUE(shown(dialog, u"import-file"_s));
    const QString name = SnippetImportSources::displayName(dialog->viewModel().selectedSource().value());
    EXPECT_EQ(text(dialog, u"import-file-title"_s), u"Import from "_s + name);
    EXPECT_EQ(text(dialog, u"import-file-prompt"_s), GetParam().prompt);
    QStringList entries;
    for (auto *format : child(dialog, u"import-formats"_s)->findChildren<FormatInfoView *>())
        entries << format->title() + u'|' + format->description() + u'|' + format->icon();
    EXPECT_EQ(entries, GetParam().entries);
    EXPECT_EQ(shown(dialog, u"import-choose-folder"_s), GetParam().folderButton);
    EXPECT_TRUE(shown(dialog, u"import-back"_s));
    EXPECT_TRUE(shown(dialog, u"import-cancel"_s));
    EXPECT_EQ(dialog->focusWidget(), button(u"import-choose-file"_s));
    if (GetParam().key == u"espanso")
        saveScreenshot(dialog, u"import-file-espanso"_s);

    button(u"import-back"_s)->click();
    EXPECT_TRUE(shown(dialog, u"import-sources"_s));
    EXPECT_FALSE(dialog->viewModel().selectedSource());
}

INSTANTIATE_TEST_SUITE_P(Sources, ImportFormatsTest,
    ::testing::Values(FormatsCase {u"textexpander"_s,
                          {u".textexpander|TextExpander export|doc.text"_s, u".plist|Property list|doc.text"_s,
                              u".csv|CSV export|tablecells"_s, u".xml|TextExpander XML|doc.text"_s},
                          true, u"Select a TextExpander export file"_s},
        FormatsCase {u"typeit4me"_s,
            {u".typeit4me|TypeIt4Me export|doc.text"_s, u".typeit4me.txt|typeit4me.txt|doc.text"_s,
                u".txt|txt|doc.text"_s},
            false, u"Select a TypeIt4Me export file"_s},
        FormatsCase {u"raycast"_s, {u".json|Raycast JSON|doc.text"_s}, false, u"Select a Raycast export file"_s},
        FormatsCase {u"espanso"_s, {u".yml|Espanso YAML|doc.text"_s, u".yaml|Espanso YAML|doc.text"_s}, false,
            u"Select an Espanso export file"_s},
        FormatsCase {u"alfred"_s, {u".alfredsnippets|Alfred collection|doc.text"_s, u".json|Alfred JSON|doc.text"_s},
            true, u"Select an Alfred export file"_s},
        FormatsCase {u"atext"_s, {u".csv|CSV export|tablecells"_s, u".json|aText JSON|doc.text"_s}, false,
            u"Select an aText export file"_s},
        FormatsCase {
            u"verbatix-json"_s, {u".json|Verbatix export|doc.text"_s}, false, u"Select a Verbatix JSON export file"_s}),
    [](const auto &info) { return QString(info.param.key).replace(u'-', u'_').toStdString(); });

TEST_F(ImportViewTest, AChosenFileIsPreviewedAndBackReturnsToTheSameSource)
{
    open();
    chooseSource(u"espanso"_s);
    pick(fixture(u"espanso/match.yml"_s));
    ASSERT_TRUE(waitUntil([this] { return shown(dialog, u"import-preview"_s); }));
    EXPECT_FALSE(dialog->viewModel().showFilePicker());
    const ImportResult &result = *dialog->viewModel().importResult();
    EXPECT_EQ(text(dialog, u"import-preview-counts"_s), u"4 snippets in 1 group"_s);
    EXPECT_EQ(button(u"import-import"_s)->text(), u"Import %1 Snippets"_s.arg(result.totalSnippetCount()));
    EXPECT_TRUE(button(u"import-import"_s)->isEnabled());
    saveScreenshot(dialog, u"import-preview"_s);

    button(u"import-back"_s)->click();
    EXPECT_TRUE(shown(dialog, u"import-file"_s));
    EXPECT_EQ(dialog->viewModel().selectedSource(), SnippetImportSource::Espanso);
    EXPECT_FALSE(dialog->viewModel().importResult());
}

TEST_F(ImportViewTest, TheFileDialogOffersTheSourcesFilesAndAFolderWhereTheSourceIsOne)
{
    open();
    chooseSource(u"alfred"_s);
    button(u"import-choose-file"_s)->click();
    ASSERT_TRUE(dialog->filePicker());
    EXPECT_EQ(
        dialog->filePicker()->nameFilters(), QStringList({u"Alfred exports (*.json *.zip *.alfredsnippets *)"_s}));
    EXPECT_EQ(dialog->filePicker()->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(dialog->viewModel().showFilePicker());
    dialog->filePicker()->reject();
    EXPECT_FALSE(dialog->viewModel().showFilePicker());
    EXPECT_TRUE(shown(dialog, u"import-file"_s)) << "a cancel sends nothing";
    EXPECT_FALSE(dialog->viewModel().showError());

    pick(fixture(u"alfred/Work Snippets"_s), u"import-choose-folder"_s);
    ASSERT_TRUE(waitUntil([this] { return shown(dialog, u"import-preview"_s); }));
    EXPECT_GT(dialog->viewModel().importResult()->totalSnippetCount(), 0);
}

// The rows are built off the main thread; a result shown while an earlier
// one's rows are still being built gets its own rows, never the earlier's.
TEST_F(ImportViewTest, ThePreviewShowsOnlyTheNewestResultsRows)
{
    ImportResult earlier;
    for (int number = 0; number < 20'000; ++number)
        earlier.ungroupedSnippets.append(imported(u";old"_s + QString::number(number)));
    ImportResult newest;
    newest.groups = {ImportedGroup {QUuid::createUuid(), u"Newest"_s, {imported(u";new"_s)}, std::nullopt}};
    ImportPreviewView view;
    view.showResult(earlier);
    view.showResult(newest);
    EXPECT_FALSE(view.list()->model()) << "no rows of another result under these counts";
    ASSERT_TRUE(waitUntil([&] { return view.model(); }));
    const QAbstractItemModel *model = view.list()->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString(), u"Newest"_s);
    EXPECT_EQ(model->index(0, 0, model->index(0, 0)).data().toString(), u";new"_s);
}

TEST_F(ImportViewTest, RowsShowFiftyCharactersMacrosAndDisabledSnippets)
{
    // 50 characters: 48 letters, an emoji of two UTF-16 units and an "e"
    // with a combining accent.
    const QString fifty = QString(48, u'a') + u"\U0001F600"_s + u"e\u0301"_s;
    openAnswering(readResult({ImportedGroup {QUuid::createUuid(), u"Mail"_s,
                                 {imported(u";fifty"_s, fifty, u"Exactly"_s), imported(u";more"_s, fifty + u"z"_s),
                                     imported(u";pct"_s, u"100% {{date}}"_s, std::nullopt, false)},
                                 std::nullopt}},
        {imported(u";loose"_s)}));
    readPreview(u"raycast"_s, fixture(u"raycast/snippets.json"_s));

    ImportPreviewModel &model = previewModel();
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex mail = model.index(0, 0);
    EXPECT_EQ(mail.data().toString(), u"Mail"_s);
    EXPECT_EQ(mail.data(ImportPreviewModel::SymbolRole).toString(), u"folder"_s);
    EXPECT_EQ(model.index(1, 0).data().toString(), u"Ungrouped"_s);
    EXPECT_EQ(model.index(1, 0).data(ImportPreviewModel::SymbolRole).toString(), u"tray"_s);

    const QModelIndex exact = model.index(0, 0, mail);
    EXPECT_EQ(exact.data(ImportPreviewModel::ContentPreviewRole).toString(), fifty);
    EXPECT_EQ(exact.data(Qt::AccessibleTextRole).toString(), u";fifty, Exactly, "_s + fifty);
    const QModelIndex longer = model.index(1, 0, mail);
    EXPECT_EQ(longer.data(ImportPreviewModel::ContentPreviewRole).toString(), fifty + u"..."_s);
    EXPECT_EQ(longer.data(Qt::AccessibleTextRole).toString(), u";more, "_s + fifty) << "no label, no dots";
    const QModelIndex macros = model.index(2, 0, mail);
    EXPECT_TRUE(macros.data(ImportPreviewModel::HasMacrosRole).toBool());
    EXPECT_FALSE(longer.data(ImportPreviewModel::HasMacrosRole).toBool());
    EXPECT_EQ(macros.data(Qt::AccessibleTextRole).toString(), u";pct, contains macros, 100% {{date}}"_s);
    EXPECT_FALSE(macros.data(ImportPreviewModel::IsEnabledRole).toBool());
    EXPECT_TRUE(ImportPreviewModel::containsMacros(u"a{b"_s));
    EXPECT_TRUE(ImportPreviewModel::containsMacros(u"50%"_s));

    auto *list = child<QTreeView>(dialog, u"import-preview-list"_s);
    EXPECT_FALSE(list->itemsExpandable());
    EXPECT_TRUE(list->isExpanded(mail));
    // A disabled row is drawn at half strength: its darkest ink is lighter.
    const auto darkest = [list](const QModelIndex &index) {
        const QImage row = list->viewport()->grab(list->visualRect(index)).toImage();
        int value = 255;
        for (int y = 0; y < row.height(); ++y) {
            for (int x = 0; x < row.width(); ++x)
                value = qMin(value, qGray(row.pixel(x, y)));
        }
        return value;
    };
    EXPECT_GT(darkest(macros), darkest(longer) + 40);
    // The wand's help text shows over the wand only.
    const auto help = [list](const QPoint &at) {
        QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QStyleOptionViewItem option;
    option.rect = list->visualRect(macros);
    EXPECT_EQ(help(ImportSnippetRow::macrosSymbolRect(option, macros).center()), ImportSnippetRow::macrosHelp);
    help(option.rect.topLeft() + QPoint(2, 2));
    EXPECT_TRUE(waitUntil([] { return !QToolTip::isVisible(); })) << "no help text beside the wand";
}

TEST_F(ImportViewTest, UngroupedOnlyAndEmptyResults)
{
    openAnswering(readResult({}, {imported(u";a"_s), imported(u";b"_s)}));
    readPreview(u"raycast"_s, fixture(u"raycast/snippets.json"_s));
    EXPECT_EQ(text(dialog, u"import-preview-counts"_s), u"2 snippets in 0 groups"_s);
    EXPECT_EQ(previewModel().index(0, 0).data().toString(), u"Ungrouped"_s);
    EXPECT_FALSE(shown(dialog, u"import-preview-warnings"_s));
    dialog->reject();
    ASSERT_TRUE(closed(dialog));

    ImportResult empty = readResult({}, {});
    empty.warnings = {u"Skipped a match without a trigger"_s};
    empty.errors = {u"Line 3 is not valid"_s};
    openAnswering(empty);
    readPreview(u"raycast"_s, fixture(u"raycast/snippets.json"_s));
    EXPECT_EQ(text(dialog, u"import-preview-counts"_s), u"0 snippets in 0 groups"_s);
    EXPECT_EQ(button(u"import-import"_s)->text(), u"Import 0 Snippets"_s);
    EXPECT_FALSE(button(u"import-import"_s)->isEnabled());
    EXPECT_TRUE(shown(dialog, u"import-preview-warnings"_s));
    ASSERT_EQ(previewModel().rowCount(), 2);
    EXPECT_EQ(previewModel().index(0, 0).data().toString(), u"Warnings"_s);
    EXPECT_EQ(previewModel().index(1, 0).data().toString(), u"Errors"_s);
    EXPECT_EQ(previewModel().index(0, 0, previewModel().index(1, 0)).data().toString(), u"Line 3 is not valid"_s);
    saveScreenshot(dialog, u"import-preview-empty"_s);
}

TEST_F(ImportViewTest, AnImporterErrorIsShownAndTheStepKept)
{
    open();
    chooseSource(u"raycast"_s);
    pick(fixture(u"espanso/match.yml"_s));
    QMessageBox *box = alert(dialog, u"import-error"_s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), u"Import Error"_s);
    EXPECT_EQ(box->text(), dialog->viewModel().errorMessage());
    EXPECT_FALSE(box->text().isEmpty());
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(shown(dialog, u"import-file"_s));
    saveScreenshot(dialog, u"import-error"_s);
    pressOk(box);
    EXPECT_FALSE(dialog->viewModel().showError());
    EXPECT_TRUE(shown(dialog, u"import-file"_s));
}

TEST_F(ImportViewTest, AnImportWithoutClashesClosesTheDialog)
{
    openAnswering(readResult({}, {imported(u";new"_s, u"fresh"_s)}));
    readPreview(u"raycast"_s, fixture(u"raycast/snippets.json"_s));
    button(u"import-import"_s)->click();
    ASSERT_TRUE(closed(dialog));
    EXPECT_TRUE(byAbbreviation(u";new"_s));
}

// The import runs off the main thread behind a progress bar; Cancel stops
// it, keeps the dialog on the preview and leaves the library as it was.
TEST_F(ImportViewTest, AnImportShowsItsProgressAndCancelStopsIt)
{
    readPreviewOfMany(5'000);
    const qsizetype before = store->snippets().size();
    button(u"import-import"_s)->click();
    ASSERT_TRUE(shown(dialog, u"import-progress"_s));
    EXPECT_EQ(text(dialog, u"import-progress-title"_s), u"Importing 5000 Snippets..."_s);
    EXPECT_TRUE(shown(dialog, u"import-cancel"_s));
    for (const auto &name : {u"import-back"_s, u"import-import"_s})
        EXPECT_FALSE(shown(dialog, name)) << name.toStdString();
    saveScreenshot(dialog, u"import-progress"_s);

    button(u"import-cancel"_s)->click();
    ASSERT_TRUE(waitUntil([this] { return shown(dialog, u"import-preview"_s); }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(store->snippets().size(), before);

    button(u"import-import"_s)->click();
    ASSERT_TRUE(closed(dialog));
    EXPECT_EQ(store->snippets().size(), before + 5'000);
}

// Once the snippets go into the library the import can no longer be
// stopped: Cancel is disabled and the step says so, rather than a Cancel
// that does nothing; then every snippet arrives.
TEST_F(ImportViewTest, CancelIsDisabledWithItsReasonWhileTheSnippetsGoIn)
{
    readPreviewOfMany(20'000);
    const qsizetype before = store->snippets().size();
    bool sawCommit = false;
    bool cancelEnabled = true;
    bool reasonShown = false;
    QObject::connect(&dialog->viewModel(), &ImportViewModel::changed, dialog, [&] {
        if (sawCommit || !dialog->viewModel().isCommitting())
            return;
        sawCommit = true;
        cancelEnabled = button(u"import-cancel"_s)->isEnabled();
        reasonShown = shown(dialog, u"import-progress-note"_s) && shown(dialog, u"import-cancel"_s);
        saveScreenshot(dialog, u"import-committing"_s);
    });
    button(u"import-import"_s)->click();
    ASSERT_TRUE(closed(dialog));
    ASSERT_TRUE(sawCommit);
    EXPECT_FALSE(cancelEnabled);
    EXPECT_TRUE(reasonShown);
    EXPECT_EQ(store->snippets().size(), before + 20'000);
}

TEST_F(ImportViewTest, ReturnPressesOnlyTheFocusedButton)
{
    openAnswering(readResult({}, {imported(u";new"_s)}));
    readPreview(u"raycast"_s, fixture(u"raycast/snippets.json"_s));
    auto *list = child<QTreeView>(dialog, u"import-preview-list"_s);
    EXPECT_EQ(dialog->focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(byAbbreviation(u";new"_s)) << "nothing imported by Return on the list";

    button(u"import-import"_s)->setFocus();
    QTest::keyClick(button(u"import-import"_s), Qt::Key_Return);
    ASSERT_TRUE(closed(dialog));
    EXPECT_TRUE(byAbbreviation(u";new"_s));
}

// The title bar names the dialog and closes it; inside, Cancel and Escape
// close it too, and no second title row with a close button of its own.
TEST_F(ImportViewTest, EscapeAndCancelCloseAndNoInnerTitleRepeatsTheTitleBar)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), u"Import Snippets"_s);
    for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        EXPECT_NE(button->accessibleName(), u"Close"_s) << button->objectName().toStdString();
    chooseSource(u"espanso"_s);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(closed(dialog));

    open();
    QTest::mouseClick(button(u"import-cancel"_s), Qt::LeftButton);
    ASSERT_TRUE(closed(dialog));
}

TEST_F(ImportViewTest, ThreeClashesAreDecidedOneByOneThenAllAtOnce)
{
    for (const auto &abbreviation : {u";a"_s, u";b"_s})
        store->addSnippet(SnippetFixtures::snippet(abbreviation, u"old "_s + abbreviation));
    openAnswering(readResult(
        {}, {imported(u";sig"_s, u"new sig"_s), imported(u";a"_s, u"new a"_s), imported(u";b"_s, u"new b"_s)}));
    readPreview(u"raycast"_s, fixture(u"raycast/snippets.json"_s));
    button(u"import-import"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return shown(dialog, u"import-duplicates"_s); }));
    for (const auto &name : {u"import-back"_s, u"import-cancel"_s, u"import-import"_s})
        EXPECT_FALSE(shown(dialog, name)) << name.toStdString();

    EXPECT_EQ(text(dialog, u"duplicate-counter"_s), u"Conflict 1 of 3"_s);
    EXPECT_EQ(button(u"duplicate-skip-all"_s)->text(), u"Skip All (3)"_s);
    EXPECT_EQ(button(u"duplicate-replace-all"_s)->text(), u"Replace All (3)"_s);
    EXPECT_EQ(text(dialog, u"duplicate-existing-content"_s), u"old text"_s);
    EXPECT_EQ(text(dialog, u"duplicate-importing-content"_s), u"new sig"_s);
    EXPECT_EQ(dialog->focusWidget(), button(u"duplicate-skip"_s));
    saveScreenshot(dialog, u"import-duplicate"_s);

    QTest::keyClick(button(u"duplicate-skip"_s), Qt::Key_Return);
    EXPECT_EQ(text(dialog, u"duplicate-counter"_s), u"Conflict 2 of 3"_s);
    EXPECT_EQ(button(u"duplicate-skip-all"_s)->text(), u"Skip All (2)"_s);
    EXPECT_EQ(text(dialog, u"duplicate-existing-abbreviation"_s), u";a"_s);
    EXPECT_EQ(dialog->focusWidget(), button(u"duplicate-skip"_s));

    // The moment every clash is decided, before the commit ends the step.
    bool sawImporting = false;
    QObject::connect(&dialog->viewModel(), &ImportViewModel::changed, dialog, [&] {
        if (!sawImporting && dialog->viewModel().showDuplicateResolution()
            && !dialog->viewModel().currentConflictIndex()) {
            sawImporting = shown(dialog, u"duplicate-progress"_s);
            saveScreenshot(dialog, u"import-importing"_s);
        }
    });
    button(u"duplicate-replace-all"_s)->click();
    EXPECT_TRUE(sawImporting);
    ASSERT_TRUE(closed(dialog));

    EXPECT_EQ(byAbbreviation(u";sig"_s)->content, u"old text"_s) << "the first was skipped";
    for (const auto &abbreviation : {u";a"_s, u";b"_s}) {
        const auto replaced = byAbbreviation(abbreviation);
        ASSERT_TRUE(replaced);
        EXPECT_EQ(replaced->content, u"new "_s + abbreviation.mid(1));
        EXPECT_EQ(versions->versions(replaced->id).size(), 1) << "the old state kept as a version";
    }
}

TEST_F(ImportViewTest, TheContentBoxStopsAtItsLimitAndScrolls)
{
    Snippet longOne = SnippetFixtures::snippet(u";long"_s, QStringList(200, u"line"_s).join(u'\n'));
    store->addSnippet(longOne);
    openAnswering(readResult({}, {imported(u";long"_s, u"short"_s)}));
    readPreview(u"raycast"_s, fixture(u"raycast/snippets.json"_s));
    button(u"import-import"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return shown(dialog, u"import-duplicates"_s); }));
    auto *existing = child<QAbstractScrollArea>(dialog, u"duplicate-existing-content-scroll"_s);
    ASSERT_TRUE(waitUntil([&] { return existing->height() > 0; }));
    EXPECT_LE(existing->height(), 150);
    EXPECT_GT(existing->verticalScrollBar()->maximum(), 0);
    EXPECT_LT(child(dialog, u"duplicate-importing-content-scroll"_s)->height(), existing->height());
    saveScreenshot(dialog, u"import-duplicate-long"_s);

    button(u"duplicate-replace"_s)->click();
    ASSERT_TRUE(closed(dialog)) << "one clash: Replace commits at once";
    EXPECT_EQ(byAbbreviation(u";long"_s)->content, u"short"_s);
}

// A read still running when the dialog closes ends without a trace.
TEST_F(ImportViewTest, ClosingDuringAReadChangesNothing)
{
    QSemaphore entered;
    QSemaphore release;
    const ImportResult result = readResult({}, {imported(u";late"_s)});
    const QByteArray untouched = libraryBytes();
    const int notificationsBefore = notifications;
    open([&](SnippetImportSource) {
        return [&, result](const QString &) -> ImportOutcome {
            entered.release();
            release.acquire();
            return result;
        };
    });
    chooseSource(u"raycast"_s);
    pick(fixture(u"raycast/snippets.json"_s));
    ASSERT_TRUE(entered.tryAcquire(1, 10000));
    EXPECT_TRUE(shown(dialog, u"import-file"_s)) << "the file step stays while the file is read";
    EXPECT_TRUE(button(u"import-choose-file"_s)->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(closed(dialog));
    release.release();
    finishBackgroundWork();
    EXPECT_FALSE(byAbbreviation(u";late"_s));
    EXPECT_EQ(libraryBytes(), untouched);
    EXPECT_EQ(notifications, notificationsBefore);
}

} // namespace
