#include "ImportFixtures.h"
#include "TransferStoreFixture.h"

#include "transfer/ExportViewModel.h"

#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

class ExportViewModelTest : public TransferStoreTest
{
protected:
    void SetUp() override
    {
        TransferStoreTest::SetUp();
        model = std::make_unique<ExportViewModel>(*store, [](const QUuid &) { return std::optional<QByteArray>(); });
    }

    void TearDown() override
    {
        model.reset();
        TransferStoreTest::TearDown();
    }

    void prepare(ExportFormat format)
    {
        model->setSelectedFormat(format);
        model->prepareExport();
        ASSERT_TRUE(waitUntil([this] { return !model->isPreparingExport(); }));
    }

    std::unique_ptr<ExportViewModel> model;
    QTemporaryDir target;
};

} // namespace

TEST_F(ExportViewModelTest, WritesThePreparedFileAndCloses)
{
    EXPECT_EQ(model->note(), u"Will export 1 snippet in 1 group as JSON"_s);
    prepare(ExportFormat::Csv);
    ASSERT_TRUE(model->showFileSaver());
    EXPECT_TRUE(model->defaultFileName().endsWith(u".csv"_s));
    const QString path = target.filePath(u"out.csv"_s);
    model->saveTo(path);
    EXPECT_TRUE(model->shouldDismiss());
    EXPECT_FALSE(model->preparedExportData());
    EXPECT_TRUE(readFile(path).startsWith("Abbreviation,Label,Content,Group,Enabled,Tags\n;sig,"));
}

// A snippet without an abbreviation is not saved yet: the export neither
// counts nor writes it.
TEST_F(ExportViewModelTest, LeavesOutSnippetsNotSavedYet)
{
    store->addSnippet(SnippetFixtures::snippet(QString(), u"Draft text"_s));
    EXPECT_EQ(model->note(), u"Will export 1 snippet in 1 group as JSON"_s);
    prepare(ExportFormat::Json);
    ASSERT_TRUE(model->preparedExportData());
    EXPECT_TRUE(model->preparedExportData()->contains(";sig"));
    EXPECT_FALSE(model->preparedExportData()->contains("Draft text"));
}

TEST_F(ExportViewModelTest, ShowsWarningsAfterTheSaveAndFailuresWithoutLosingTheFormat)
{
    Snippet picture = SnippetFixtures::snippet(u";pic"_s);
    picture.contentType = ContentType::Image;
    store->addSnippet(picture);
    prepare(ExportFormat::Csv);
    model->saveTo(target.filePath(u"missing-folder/out.csv"_s));
    EXPECT_TRUE(model->showError());
    EXPECT_FALSE(model->errorMessage().isEmpty());
    EXPECT_FALSE(model->preparedExportData()) << "the next attempt prepares the file again";
    EXPECT_EQ(model->selectedFormat(), ExportFormat::Csv);

    model->setShowError(false);
    prepare(ExportFormat::Csv);
    model->saveTo(target.filePath(u"out.csv"_s));
    EXPECT_TRUE(model->showExportWarning());
    EXPECT_EQ(model->exportWarnings().size(), 1);
    EXPECT_FALSE(model->shouldDismiss());
    model->acknowledgeWarnings();
    EXPECT_TRUE(model->shouldDismiss());
}
