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

    // Presses Import and waits until the import has committed or shows its
    // clashes.
    void pressImport()
    {
        model->performImport();
        ASSERT_TRUE(waitUntil([this] { return !model->isImporting(); }));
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

    pressImport();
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
    EXPECT_EQ(notifications, 1) << "the added items and the replacement are one change";
}

TEST_F(ImportViewModelTest, SkipAllKeepsTheFirstOfTwoEqualAbbreviationsAndDropsUnusedGroups)
{
    ImportResult result;
    result.groups = {importedGroup(u"Clashing"_s, {imported(u";sig"_s)}),
        importedGroup(u"Fresh"_s, {imported(u";x"_s, u"first"_s), imported(u";X"_s, u"second"_s)})};
    readResult(result);
    pressImport();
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

    pressImport();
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
    pressImport();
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
    pressImport();
    ASSERT_TRUE(byAbbreviation(u":x:"_s));
    EXPECT_FALSE(byAbbreviation(u":x:"_s)->triggerMode) << "TypeIt4Me imports keep the group's trigger mode";
}

// Import is prepared off the main thread; cancelled, it leaves the library
// as it was and keeps the result for another try.
TEST_F(ImportViewModelTest, ACancelledImportChangesNothingAndMayBeTriedAgain)
{
    ImportResult result;
    for (int number = 0; number < 5'000; ++number)
        result.ungroupedSnippets.append(imported(u";n"_s + QString::number(number)));
    readResult(result);
    notifications = 0;
    const qsizetype before = store->snippets().size();

    model->performImport();
    ASSERT_TRUE(model->isImporting()) << "the main thread is not held while the import is prepared";
    model->cancelImport();
    ASSERT_TRUE(waitUntil([this] { return !model->isImporting(); }));
    EXPECT_EQ(store->snippets().size(), before);
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(model->importResult());

    pressImport();
    EXPECT_EQ(store->snippets().size(), before + 5'000);
    EXPECT_EQ(notifications, 1) << "5,000 snippets are one change";
    EXPECT_FALSE(model->importResult());
}

// An import larger than one turn of the event loop goes in between turns;
// the dialog shows it under way until the last snippet is in, and the library
// then holds, and writes, what was imported, in its order.
TEST_F(ImportViewModelTest, ALargeImportArrivesWholeInOrderAndIsWritten)
{
    ImportResult result;
    result.groups = {importedGroup(u"Large"_s, {})};
    for (int number = 0; number < 20'000; ++number) {
        ImportedSnippet added = imported(u";l"_s + QString::number(number), u"content "_s + QString::number(number));
        (number % 4 == 0 ? result.ungroupedSnippets : result.groups[0].snippets).append(added);
    }
    readResult(result);
    notifications = 0;
    const QList<Snippet> before = store->snippets();

    pressImport();
    ASSERT_FALSE(model->showDuplicateResolution());
    EXPECT_FALSE(model->importResult());
    const QList<Snippet> &library = store->snippets();
    ASSERT_EQ(library.size(), before.size() + 20'000);
    const QUuid large = groupNamed(u"Large"_s)->id;
    const QUuid ungrouped = groupNamed(u"Imported"_s)->id;
    QList<std::pair<ImportedSnippet, QUuid>> expected;
    for (const ImportedSnippet &snippet : std::as_const(result.groups[0].snippets))
        expected.append({snippet, large});
    for (const ImportedSnippet &snippet : std::as_const(result.ungroupedSnippets))
        expected.append({snippet, ungrouped});
    for (qsizetype index = 0; index < expected.size(); ++index) {
        const Snippet &stored = library[before.size() + index];
        ASSERT_EQ(stored.abbreviation, expected[index].first.abbreviation) << index;
        ASSERT_EQ(stored.content, expected[index].first.content) << index;
        ASSERT_EQ(stored.groupId, expected[index].second) << index;
        ASSERT_EQ(store->snippet(stored.id)->content, stored.content) << index;
    }
    EXPECT_EQ(notifications, 1) << "20,000 snippets are one change";

    ASSERT_TRUE(waitUntil([&] {
        return !files.librarySaves().isEmpty() && files.librarySaves().last().snippets.size() == library.size();
    }));
    const QList<Snippet> written = files.librarySaves().last().snippets;
    for (qsizetype index = 0; index < library.size(); ++index) {
        ASSERT_EQ(written[index].id, library[index].id) << index;
        ASSERT_EQ(written[index].content, library[index].content) << index;
    }
    EXPECT_FALSE(model->showError()) << model->errorMessage().toStdString();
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
    pressImport();
    EXPECT_FALSE(model->showDuplicateResolution());
    ASSERT_TRUE(byAbbreviation(u":sig"_s));
    EXPECT_EQ(byAbbreviation(u":sig"_s)->triggerMode, std::nullopt);
    EXPECT_EQ(byAbbreviation(u":sig"_s)->importSource->type, ImportSourceType::EspansoYAML);
    EXPECT_EQ(store->groups().last().name, u"Espanso (match)"_s);
}
