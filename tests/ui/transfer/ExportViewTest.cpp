#include "TransferDialogFixture.h"

#include "ui/transfer/ExportFormatCard.h"
#include "ui/transfer/ExportView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHeaderView>
#include <QSemaphore>
#include <QTest>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

namespace {

class ExportViewTest : public TransferDialogTest
{
protected:
    void open(ExportService::ImageReader readImage = [](const QUuid &) { return std::optional<QByteArray>(); })
    {
        dialog = showExportDialog(mainWindow.get(), *store, std::move(readImage));
        ASSERT_TRUE(dialog->isVisible());
    }

    ExportFormatCard *card(const QString &key) { return child<ExportFormatCard>(dialog, u"export-format-"_s + key); }
    QPushButton *exportButton() { return child<QPushButton>(dialog, u"export-export"_s); }
    QString note() { return text(dialog, u"export-note"_s); }

    // Exports in the chosen format and waits for the save dialog.
    QFileDialog *prepare(const QString &key)
    {
        card(key)->click();
        exportButton()->click();
        waitUntil([this] { return dialog->fileSaver() && dialog->fileSaver()->isVisible(); });
        return dialog->fileSaver();
    }

    QTemporaryDir target;
    QPointer<ExportView> dialog;
};

TEST_F(ExportViewTest, CardsChooseTheFormatAndTheNoteFollows)
{
    open();
    EXPECT_EQ(dialog->size(), QSize(550, 500));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->windowTitle(), u"Export Snippets"_s);
    for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        EXPECT_NE(button->accessibleName(), u"Close"_s) << "the title bar and Cancel close it";
    QStringList names;
    for (auto *each : dialog->findChildren<ExportFormatCard *>()) {
        names << each->accessibleName();
        EXPECT_EQ(each->size(), QSize(140, 100));
        EXPECT_TRUE(each->isCheckable());
    }
    EXPECT_EQ(names,
        QStringList({u"JSON, Full backup with all metadata"_s, u"CSV, Simple format for spreadsheets"_s,
            u"TextExpander, Compatible with TextExpander"_s}));
    EXPECT_TRUE(card(u"json"_s)->isChecked());
    EXPECT_EQ(note(), u"Will export 1 snippet in 1 group as JSON"_s);
    EXPECT_EQ(text(dialog, u"export-snippet-count"_s), u"1 snippet"_s);
    EXPECT_EQ(text(dialog, u"export-group-count"_s), u"1 group"_s);
    EXPECT_EQ(exportButton()->text(), u"Export..."_s);
    EXPECT_TRUE(exportButton()->isEnabled());
    saveScreenshot(dialog, u"export-json"_s);

    card(u"csv"_s)->click();
    EXPECT_TRUE(card(u"csv"_s)->isChecked());
    EXPECT_FALSE(card(u"json"_s)->isChecked());
    EXPECT_EQ(dialog->viewModel().selectedFormat(), ExportFormat::Csv);
    EXPECT_EQ(note(), u"Will export 1 snippet in 1 group as CSV"_s);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(card(u"csv"_s));
    ASSERT_TRUE(accessible);
    EXPECT_TRUE(accessible->state().checked);
    EXPECT_TRUE(accessible->state().checkable);

    // Counts follow the library while the dialog is open.
    store->addSnippet(SnippetFixtures::snippet(u";two"_s));
    EXPECT_EQ(note(), u"Will export 2 snippets in 1 group as CSV"_s);
}

TEST_F(ExportViewTest, AnEmptyLibraryCannotBeExported)
{
    store->deleteSnippetPermanently(signature.id);
    open();
    EXPECT_EQ(note(), u"No snippets to export"_s);
    EXPECT_FALSE(exportButton()->isEnabled());
    saveScreenshot(dialog, u"export-empty"_s);
}

TEST_F(ExportViewTest, TheSavedFileHoldsTheWritersBytesAndTheDialogCloses)
{
    ASSERT_TRUE(QDir(home()).mkpath(u"Documents"_s));
    open();
    QFileDialog *saver = prepare(u"csv"_s);
    ASSERT_TRUE(saver);
    EXPECT_TRUE(saver->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(saver->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(saver->defaultSuffix(), u"csv"_s);
    EXPECT_EQ(saver->directory().absolutePath(), QDir(home() + u"/Documents"_s).absolutePath());
    EXPECT_EQ(QFileInfo(saver->selectedFiles().value(0)).fileName(), dialog->viewModel().defaultFileName());
    EXPECT_FALSE(saver->testOption(QFileDialog::DontConfirmOverwrite)) << "it asks before replacing a file";

    const QString path = target.filePath(u"library.csv"_s);
    choose(saver, path);
    ASSERT_TRUE(closed(dialog));
    const auto written = ExportService::exportCSV(store->activeSnippets(), store->groups());
    ASSERT_TRUE(std::holds_alternative<ExportOutput>(written));
    EXPECT_EQ(readFile(path), std::get<ExportOutput>(written).bytes);
}

// The chooser's size, type and date columns are as wide as what they show.
TEST_F(ExportViewTest, TheFileChoosersColumnsFitWhatTheyShow)
{
    ASSERT_TRUE(QDir(home()).mkpath(u"Documents"_s));
    QFile existing(home() + u"/Documents/an earlier export with a long name.csv"_s);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(QByteArray(206, 'x'));
    existing.close();
    open();
    QFileDialog *saver = prepare(u"csv"_s);
    ASSERT_TRUE(saver);
    // Through the base, where the contents' width is public.
    const QAbstractItemView *files = saver->findChild<QTreeView *>();
    ASSERT_TRUE(files);
    const QHeaderView *header = saver->findChild<QTreeView *>()->header();
    ASSERT_TRUE(waitUntil([files] { return files->model()->rowCount(files->rootIndex()) > 0; }));
    saveScreenshot(saver, u"export-file-chooser"_s);
    for (int column = 1; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        EXPECT_GE(header->sectionSize(column), files->sizeHintForColumn(column))
            << files->model()->headerData(column, Qt::Horizontal).toString().toStdString();
    }
}

TEST_F(ExportViewTest, WarningsAreShownAfterTheSaveAndOkCloses)
{
    Snippet picture = SnippetFixtures::snippet(u";pic"_s);
    picture.contentType = ContentType::Image;
    store->addSnippet(picture);
    open();
    choose(prepare(u"csv"_s), target.filePath(u"out.csv"_s));
    QMessageBox *box = alert(dialog, u"export-warnings"_s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), u"Export Completed With Warnings"_s);
    EXPECT_EQ(box->text(), dialog->viewModel().exportWarnings().join(u"\n\n"_s));
    EXPECT_TRUE(dialog->isVisible());
    saveScreenshot(dialog, u"export-warnings"_s);
    pressOk(box);
    EXPECT_TRUE(closed(dialog));
}

TEST_F(ExportViewTest, AWriterFailureIsReportedAndNoFileOffered)
{
    store->addSnippet(SnippetFixtures::snippet(u";broken"_s, QString(QChar(0xD800))));
    open();
    card(u"csv"_s)->click();
    exportButton()->click();
    QMessageBox *box = alert(dialog, u"export-error"_s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), u"Export Error"_s);
    EXPECT_EQ(box->text(), u"Export failed: Failed to encode the export data."_s);
    EXPECT_FALSE(dialog->fileSaver());
    pressOk(box);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(card(u"csv"_s)->isChecked());
}

TEST_F(ExportViewTest, ASaveFailureKeepsTheDialogAndACancelShowsNothing)
{
    open();
    choose(prepare(u"json"_s), target.filePath(u"missing/out.json"_s));
    QMessageBox *box = alert(dialog, u"export-error"_s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), dialog->viewModel().errorMessage());
    EXPECT_FALSE(box->text().startsWith(u"Export failed"_s));
    EXPECT_FALSE(dialog->viewModel().preparedExportData());
    pressOk(box);
    EXPECT_TRUE(dialog->isVisible());

    QFileDialog *saver = prepare(u"json"_s);
    ASSERT_TRUE(saver);
    saver->reject();
    EXPECT_FALSE(dialog->viewModel().preparedExportData());
    QCoreApplication::processEvents();
    EXPECT_FALSE(shownAlert(dialog, u"export-error"_s)) << "a cancel shows nothing";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(QDir(target.path()).entryList(QDir::Files).isEmpty());
}

// A preparation still running when the dialog closes ends without a trace.
TEST_F(ExportViewTest, ClosingWhilePreparingChangesNothing)
{
    Snippet picture = SnippetFixtures::snippet(u";pic"_s);
    picture.contentType = ContentType::Image;
    store->addSnippet(picture);
    const QByteArray untouched = libraryBytes();
    const int notificationsBefore = notifications;
    QSemaphore entered;
    QSemaphore release;
    open([&](const QUuid &) {
        entered.release();
        release.acquire();
        return std::optional<QByteArray>("image");
    });
    exportButton()->click();
    ASSERT_TRUE(entered.tryAcquire(1, 10000));
    EXPECT_EQ(exportButton()->text(), u"Preparing\u2026"_s);
    EXPECT_FALSE(exportButton()->isEnabled());
    saveScreenshot(dialog, u"export-preparing"_s);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(closed(dialog));
    release.release();
    finishBackgroundWork();
    EXPECT_EQ(libraryBytes(), untouched);
    EXPECT_EQ(notifications, notificationsBefore);
    EXPECT_TRUE(QDir(home() + u"/Documents"_s).entryList(QDir::Files).isEmpty());
}

} // namespace
