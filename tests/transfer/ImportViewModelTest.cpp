#include "ImportFixtures.h"
#include "TransferStoreFixture.h"

#include "transfer/ImportViewModel.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

ImportedSnippet imported(const QString &abbreviation, const QString &content = u"imported"_s)
{
    return ImportedSnippet {QUuid::createUuid(), abbreviation, content, std::nullopt, std::nullopt, true};
}

ImportedGroup importedGroup(
    const QString &name, QList<ImportedSnippet> snippets, std::optional<QString> parent = std::nullopt)
{
    return ImportedGroup {QUuid::createUuid(), name, std::move(snippets), std::move(parent)};
}

class ImportViewModelTest : public TransferStoreTest
{
protected:
    void TearDown() override
    {
        model.reset();
        TransferStoreTest::TearDown();
    }

    // A view model whose importers answer with `outcome` for every path.
    void makeModel(const std::function<ImportOutcome(const QString &)> &read)
    {
        model = std::make_unique<ImportViewModel>(*store, [read](SnippetImportSource) { return read; });
    }

    void readResult(ImportResult result, SnippetImportSource source = SnippetImportSource::Raycast)
    {
        result.importSource
            = ImportSource {ImportSourceType::RaycastJSON, u"file.json"_s, SnippetFixtures::fixedTime()};
        makeModel([result](const QString &) { return result; });
        model->setSelectedSource(source);
        model->startImport(u"file.json"_s);
        ASSERT_TRUE(waitUntil([this] { return model->importResult().has_value(); }));
    }

    std::unique_ptr<ImportViewModel> model;
};

} // namespace

TEST_F(ImportViewModelTest, MergesGroupsSetsClashesAsideAndReplacesInPlace)
{
    ImportResult result;
    result.groups = {importedGroup(u"Work"_s, {imported(u" ;SIG "_s, u"new text"_s), imported(u";new"_s)}),
        importedGroup(u"Mail"_s, {imported(u";mail"_s)}, u"Work"_s)};
    result.ungroupedSnippets = {imported(u";gone"_s), imported(u""_s), imported(u"a\tb"_s)};
    readResult(result);
    notifications = 0;

    model->performImport();
    ASSERT_TRUE(model->showDuplicateResolution());
    ASSERT_EQ(model->duplicateConflicts().size(), 1);
    EXPECT_EQ(model->duplicateConflicts()[0].existingSnippet.id, signature.id);
    EXPECT_EQ(model->currentConflictIndex(), 0);
    EXPECT_EQ(store->snippets().size(), 2) << "nothing is written before the clashes are decided";

    model->resolveConflict(0, DuplicateResolution::Replace);
    EXPECT_FALSE(model->currentConflictIndex());
    EXPECT_FALSE(model->importResult());
    EXPECT_FALSE(model->showDuplicateResolution());
    EXPECT_EQ(model->selectedSource(), SnippetImportSource::Raycast);

    EXPECT_EQ(store->groups().size(), 3); // Work, Mail, Imported: no second Work
    const auto mail = groupNamed(u"Mail"_s);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->parentId, work.id) << "the parent merged into the library's Work";
    EXPECT_EQ(byAbbreviation(u";new"_s)->groupId, work.id);
    EXPECT_EQ(byAbbreviation(u";gone"_s)->groupId, groupNamed(u"Imported"_s)->id);
    EXPECT_FALSE(byAbbreviation(u"a\tb"_s));

    const Snippet replaced = *byAbbreviation(u" ;SIG "_s);
    EXPECT_EQ(replaced.id, signature.id);
    EXPECT_EQ(replaced.content, u"new text"_s);
    EXPECT_EQ(replaced.createdAt, signature.createdAt);
    EXPECT_EQ(versions->versions(signature.id).size(), 1);
    EXPECT_EQ(notifications, 2) << "one for the added items, one for the replacement";
}

TEST_F(ImportViewModelTest, SkipAllKeepsTheFirstOfTwoEqualAbbreviationsAndDropsUnusedGroups)
{
    ImportResult result;
    result.groups = {importedGroup(u"Clashing"_s, {imported(u";sig"_s)}),
        importedGroup(u"Fresh"_s, {imported(u";x"_s, u"first"_s), imported(u";X"_s, u"second"_s)})};
    readResult(result);
    model->performImport();
    ASSERT_EQ(model->duplicateConflicts().size(), 2);
    EXPECT_EQ(model->duplicateConflicts()[1].existingSnippet.content, u"first"_s);

    model->resolveAll(DuplicateResolution::Skip);
    EXPECT_EQ(byAbbreviation(u";x"_s)->content, u"first"_s);
    EXPECT_FALSE(byAbbreviation(u";X"_s));
    EXPECT_FALSE(groupNamed(u"Clashing"_s)) << "a group whose snippets were all skipped is not added";
    EXPECT_EQ(byAbbreviation(u";sig"_s)->content, u"old text"_s);
}

TEST_F(ImportViewModelTest, ComparesGroupNamesAndAbbreviationsInCanonicalForm)
{
    // The library spells the accent decomposed, the import precomposed.
    const SnippetGroup cafe = SnippetFixtures::group(u"Cafe\u0301"_s);
    store->addGroup(cafe);
    Snippet menu = SnippetFixtures::snippet(u";cafe\u0301"_s);
    menu.groupId = cafe.id;
    store->addSnippet(menu);
    ImportResult result;
    result.groups = {importedGroup(u"Caf\u00e9"_s, {imported(u";CAF\u00c9"_s), imported(u";latte"_s)})};
    readResult(result);

    model->performImport();
    ASSERT_EQ(model->duplicateConflicts().size(), 1);
    EXPECT_EQ(model->duplicateConflicts()[0].existingSnippet.id, menu.id);
    model->resolveAll(DuplicateResolution::Skip);
    EXPECT_FALSE(groupNamed(u"Caf\u00e9"_s)) << "merged into the library's group";
    EXPECT_EQ(byAbbreviation(u";latte"_s)->groupId, cafe.id);
}

TEST_F(ImportViewModelTest, LinksAGroupToItsNearestAddedAncestor)
{
    ImportResult result;
    result.groups = {importedGroup(u"A"_s, {imported(u";a"_s)}), importedGroup(u"B"_s, {}, u"A"_s),
        importedGroup(u"C"_s, {imported(u";c"_s)}, u"B"_s)};
    readResult(result);
    model->performImport();
    ASSERT_TRUE(groupNamed(u"A"_s));
    EXPECT_FALSE(groupNamed(u"B"_s));
    EXPECT_EQ(groupNamed(u"C"_s)->parentId, groupNamed(u"A"_s)->id);
}

TEST_F(ImportViewModelTest, AResultKeepsTheSourceItWasReadWith)
{
    ImportResult result;
    result.ungroupedSnippets = {imported(u":x:"_s)};
    readResult(result, SnippetImportSource::TypeIt4Me);
    model->setSelectedSource(SnippetImportSource::Raycast);
    model->performImport();
    ASSERT_TRUE(byAbbreviation(u":x:"_s));
    EXPECT_FALSE(byAbbreviation(u":x:"_s)->triggerMode) << "TypeIt4Me imports keep the group's trigger mode";
}

TEST_F(ImportViewModelTest, AFailedReadKeepsThePreviousResultAndAStaleReadIsDropped)
{
    QSemaphore releaseSlow;
    std::atomic<bool> slowDone = false;
    ImportResult fast;
    fast.ungroupedSnippets = {imported(u";fast"_s)};
    ImportResult slow;
    slow.ungroupedSnippets = {imported(u";slow"_s)};
    makeModel([&](const QString &path) -> ImportOutcome {
        if (path == u"broken")
            return ImportError::invalidFormat(u"Raycast"_s);
        if (path == u"slow") {
            releaseSlow.acquire();
            slowDone = true;
            return slow;
        }
        return fast;
    });
    model->startImport(u"fast"_s);
    EXPECT_TRUE(model->showError()) << "no source selected yet";
    EXPECT_EQ(model->errorMessage(), u"Please select an import source first."_s);
    model->setShowError(false);

    model->setSelectedSource(SnippetImportSource::Raycast);
    model->startImport(u"slow"_s);
    model->startImport(u"fast"_s);
    ASSERT_TRUE(waitUntil([this] { return model->importResult().has_value(); }));
    releaseSlow.release();
    // The late read has ended and its answer has reached the main thread.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    ASSERT_TRUE(slowDone);
    EXPECT_EQ(model->importResult()->ungroupedSnippets.first().abbreviation, u";fast"_s);

    model->startImport(u"broken"_s);
    ASSERT_TRUE(waitUntil([this] { return model->showError(); }));
    EXPECT_EQ(model->errorMessage(), u"The file format is not recognized as a valid Raycast export."_s);
    EXPECT_EQ(model->importResult()->ungroupedSnippets.first().abbreviation, u";fast"_s);
}

TEST_F(ImportViewModelTest, AnImporterThatThrowsOrRunsOutOfMemoryIsAnErrorNotAnEnd)
{
    const std::vector<std::pair<std::function<void()>, QString>> cases {
        {[] { throw std::bad_alloc(); }, u"There was not enough memory to import this file."_s},
        {[] { throw std::runtime_error("broken"); }, u"Parse error: broken"_s},
        {[] { throw ImportError::tooManyCharacters(); },
            u"This file would create more than 50,000,000 characters of snippets."_s},
    };
    for (const auto &[fail, message] : cases) {
        makeModel([fail](const QString &) -> ImportOutcome {
            fail();
            return ImportResult {};
        });
        model->setSelectedSource(SnippetImportSource::Espanso);
        model->startImport(u"file.yml"_s);
        ASSERT_TRUE(waitUntil([this] { return model->showError(); })) << message.toStdString();
        EXPECT_EQ(model->errorMessage(), message);
        EXPECT_FALSE(model->importResult());
    }
}

TEST_F(ImportViewModelTest, ImportsARealFileEndToEnd)
{
    model = std::make_unique<ImportViewModel>(*store);
    model->setSelectedSource(SnippetImportSource::Espanso);
    model->startImport(importFixture(u"espanso/match.yml"_s));
    ASSERT_TRUE(waitUntil([this] { return model->importResult().has_value(); }));
    model->performImport();
    EXPECT_FALSE(model->showDuplicateResolution());
    ASSERT_TRUE(byAbbreviation(u":sig"_s));
    EXPECT_EQ(byAbbreviation(u":sig"_s)->triggerMode, std::nullopt);
    EXPECT_EQ(byAbbreviation(u":sig"_s)->importSource->type, ImportSourceType::EspansoYAML);
    EXPECT_EQ(store->groups().last().name, u"Espanso (match)"_s);
}
