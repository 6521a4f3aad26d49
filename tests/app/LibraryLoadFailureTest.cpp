#include "app/LoadFailureNotices.h"

#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreDiskFiles.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/EarlierLibrary.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FileDamage.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/NoSnippetIndex.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/RunTask.h"
#include "testsupport/SnippetFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using FileDamage::Damage;

struct DamageCase
{
    LibraryFile file;
    Damage damage;
};

std::string caseName(const ::testing::TestParamInfo<DamageCase> &info)
{
    static const char *const files[] = {"Snippets", "Groups", "Settings", "Versions"};
    return std::string(files[indexOf(info.param.file)]) + FileDamage::nameOf(info.param.damage);
}

// One run of the program's stores over the data folder, with the notices
// they give recorded.
struct LibraryRun
{
    explicit LibraryRun(QList<UnreadableFile> &told)
        : notices(store, versions, settings, [&told](const UnreadableFile &file) { told.append(file); })
    { }

    // Until every load has ended; the notices of loads that ended before
    // they were wired are told on a turn that these waits run.
    void waitForLoads()
    {
        runTask(store.hydrationTask());
        EXPECT_TRUE(waitUntil([&] { return versions.isHydrated(); }));
        runTask(settings.waitUntilHydrated());
    }

    // What the program does when it quits.
    void flush()
    {
        EXPECT_EQ(store.flushNow(), std::nullopt);
        EXPECT_EQ(versions.flushNow(), std::nullopt);
        EXPECT_EQ(settings.flush(), std::nullopt);
    }

    SnippetImageStore images;
    PersistenceService persistence {images};
    SnippetStoreDiskFiles files {persistence, images};
    SnippetVersionStore versions {files};
    NoSnippetIndex index;
    SnippetStore store {SnippetStore::Collaborators {.files = files, .index = index, .versions = versions}};
    SettingsStore settings {persistence};
    LoadFailureNotices notices;
};

// A start over a library with one damaged file, with the real stores on
// real files: the user is told once where the file went, what they change is
// written, and after a restart both the change and the set-aside file are
// there, the latter unchanged.
class LibraryLoadFailureTest : public IsolatedDataTest, public ::testing::WithParamInterface<DamageCase>
{
protected:
    std::unique_ptr<LibraryRun> start()
    {
        told.clear();
        auto run = std::make_unique<LibraryRun>(told);
        run->waitForLoads();
        return run;
    }

    const SnippetGroup oldGroup = SnippetFixtures::group(QStringLiteral("Old"));
    QList<UnreadableFile> told;
};

TEST_P(LibraryLoadFailureTest, TheFileIsSetAsideToldOfAndTheEditsSurviveARestart)
{
    const DamageCase damageCase = GetParam();
    if (FileDamage::isHarmlessHere(damageCase.damage))
        GTEST_SKIP() << "file permissions do not keep root from reading";
    writeEarlierLibrary(oldGroup);
    const QByteArray damaged = FileDamage::damage(dataPath(fileNameOf(damageCase.file)), damageCase.damage);

    std::unique_ptr<LibraryRun> running = start();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().file, damageCase.file);
    ASSERT_TRUE(told.first().setAsidePath);
    const QString setAside = *told.first().setAsidePath;
    EXPECT_TRUE(QFileInfo(setAside).fileName().startsWith(
        QFileInfo(fileNameOf(damageCase.file)).completeBaseName() + QStringLiteral("-unreadable-")));

    // Every kind of change, whichever file was damaged.
    SnippetGroup newGroup = SnippetFixtures::group(QStringLiteral("New"));
    running->store.addGroup(newGroup);
    Snippet added = SnippetFixtures::snippet(QStringLiteral(";new"));
    added.groupId = newGroup.id;
    running->store.addSnippet(added);
    added.content = QStringLiteral("edited");
    running->store.updateSnippet(added, true, false);
    AppSettings settings = running->settings.settings();
    settings.ollamaModel = QStringLiteral("new-model");
    running->settings.setSettings(settings);
    running->flush();
    running.reset();

    const std::unique_ptr<LibraryRun> restarted = start();
    EXPECT_TRUE(told.isEmpty());
    const SnippetStore &store = restarted->store;
    ASSERT_TRUE(store.snippet(added.id));
    EXPECT_EQ(store.snippet(added.id)->content, QStringLiteral("edited"));
    EXPECT_TRUE(store.group(newGroup.id));
    EXPECT_EQ(restarted->settings.settings().ollamaModel, QStringLiteral("new-model"));
    EXPECT_EQ(restarted->versions.versions(added.id).size(), 1);
    // What the damaged file did not hold is still there; a snippet whose
    // group was lost with the groups file is kept.
    const QStringList abbreviations = SnippetFixtures::abbreviations(store.snippets());
    EXPECT_EQ(abbreviations.contains(QStringLiteral(";old")), damageCase.file != LibraryFile::Snippets);
    EXPECT_EQ(store.group(oldGroup.id).has_value(), damageCase.file != LibraryFile::Groups);

    EXPECT_EQ(FileDamage::setAsideContents(setAside, damageCase.damage), damaged);
    const QString pattern = QFileInfo(fileNameOf(damageCase.file)).completeBaseName() + QStringLiteral("-unreadable-*");
    EXPECT_EQ(QDir(dataFolder()).entryList({pattern}, QDir::AllEntries).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(DamagedFiles, LibraryLoadFailureTest, ::testing::ValuesIn([] {
    std::vector<DamageCase> cases;
    for (LibraryFile file : allLibraryFiles) {
        for (Damage damage : FileDamage::allDamages)
            cases.push_back({file, damage});
    }
    return cases;
}()),
    caseName);

// One record of a library file that this version cannot read, written in a
// layout of its own so that any rewrite of it shows. For the settings, the
// one record is the file.
struct DamagedRecordCase
{
    const char *name;
    LibraryFile file;
    QByteArray record;
};

const QByteArray validId = "\"id\" :\"0D5E3C21-7A4B-4C8D-9E0F-1A2B3C4D5E6F\"";
const QByteArray dates = "\"createdAt\": \"2025-01-31T09:30:00Z\",  \"modifiedAt\":\"2025-01-31T09:30:00Z\"";

const DamagedRecordCase damagedRecordCases[] = {
    {"SnippetBadId", LibraryFile::Snippets, "{ \"abbreviation\" : \";bad\", \"content\":\"kept\", \"id\":\"not-a-uuid\" }"},
    {"SnippetUnknownEnum", LibraryFile::Snippets,
        "{\"abbreviation\":\";bad\",\"content\" : \"kept\", \"contentType\": \"video\", " + validId + "}"},
    {"SnippetMissingField", LibraryFile::Snippets, "{\"content\":  \"kept\", " + validId + "}"},
    {"SnippetWrongType", LibraryFile::Snippets,
        "{\"abbreviation\":\";bad\", \"content\":\"kept\", " + validId + ", \"useCount\": \"seven\"}"},
    {"GroupBadId", LibraryFile::Groups,
        "{" + dates + ", \"id\":\"group-1\", \"isEnabled\": true, \"name\":\"Bad\", \"sortOrder\" :1}"},
    {"GroupUnknownEnum", LibraryFile::Groups,
        "{" + dates + ", \"defaultTriggerMode\":\"sometimes\", " + validId
            + ", \"isEnabled\": true, \"name\":\"Bad\", \"sortOrder\" :1}"},
    {"GroupMissingField", LibraryFile::Groups, "{" + dates + ", " + validId + ", \"isEnabled\": true, \"sortOrder\" :1}"},
    {"GroupWrongType", LibraryFile::Groups,
        "{" + dates + ", " + validId + ", \"isEnabled\": true, \"name\":\"Bad\", \"sortOrder\" :\"first\"}"},
    {"VersionBadId", LibraryFile::Versions,
        "{\"abbreviation\":\";bad\", \"content\":\"kept\", \"contentType\":\"plainText\", \"id\": \"v-1\", "
        "\"label\":\"\", \"savedAt\":\"2025-01-31T09:30:00Z\", \"snippetId\":\"0D5E3C21-7A4B-4C8D-9E0F-1A2B3C4D5E6F\"}"},
    {"VersionUnknownEnum", LibraryFile::Versions,
        "{\"abbreviation\":\";bad\", \"content\":\"kept\", \"contentType\":\"video\", " + validId
            + ", \"label\":\"\", \"savedAt\":\"2025-01-31T09:30:00Z\", "
              "\"snippetId\":\"0D5E3C21-7A4B-4C8D-9E0F-1A2B3C4D5E6F\"}"},
    {"VersionMissingField", LibraryFile::Versions,
        "{\"abbreviation\":\";bad\", \"content\":\"kept\", \"contentType\":\"plainText\", " + validId
            + ", \"label\":\"\", \"snippetId\":\"0D5E3C21-7A4B-4C8D-9E0F-1A2B3C4D5E6F\"}"},
    {"VersionWrongType", LibraryFile::Versions,
        "{\"abbreviation\":\";bad\", \"content\": 7, \"contentType\":\"plainText\", " + validId
            + ", \"label\":\"\", \"savedAt\":\"2025-01-31T09:30:00Z\", "
              "\"snippetId\":\"0D5E3C21-7A4B-4C8D-9E0F-1A2B3C4D5E6F\"}"},
    // The settings have no id.
    {"SettingsUnknownEnum", LibraryFile::Settings, "{\"expansionSound\" : \"bell\", \"ollamaModel\":\"old-model\"}"},
    {"SettingsMissingField", LibraryFile::Settings,
        "{\"globalSearchShortcut\": {\"modifiers\": 1179648}, \"ollamaModel\":\"old-model\"}"},
    {"SettingsWrongType", LibraryFile::Settings, "{\"launchAtLogin\" : \"yes\", \"ollamaModel\":\"old-model\"}"},
};

// A start over a library in which one record cannot be read, with the real
// stores on real files: the user is told, and after a change, a quit and
// another start every byte of the record is still on disk, once.
class LibraryDamagedRecordTest : public LibraryLoadFailureTest
{
protected:
    // The damaged record put after the file's own records (or in place of
    // the settings).
    void writeDamagedLibrary(const DamagedRecordCase &damaged)
    {
        writeEarlierLibrary(oldGroup);
        const QString path = dataPath(fileNameOf(damaged.file));
        if (damaged.file == LibraryFile::Settings) {
            writeFile(path, damaged.record);
            return;
        }
        QByteArray text = readFile(path);
        ASSERT_TRUE(text.endsWith("\n]"));
        text.chop(2);
        writeFile(path, text + ",\n  " + damaged.record + "\n]");
    }

    // How often `record` stands in any file of the data folder.
    int copiesOnDisk(const QByteArray &record) const
    {
        int copies = 0;
        for (const QString &name : QDir(dataFolder()).entryList(QDir::Files))
            copies += int(readFile(dataPath(name)).count(record));
        return copies;
    }

    void change(LibraryRun &run)
    {
        Snippet added = SnippetFixtures::snippet(QStringLiteral(";new"));
        run.store.addSnippet(added);
        added.content = QStringLiteral("edited");
        run.store.updateSnippet(added, true, false);
        run.store.addGroup(SnippetFixtures::group(QStringLiteral("New")));
        AppSettings settings = run.settings.settings();
        settings.ollamaModel = QStringLiteral("new-model");
        run.settings.setSettings(settings);
        run.flush();
    }
};

TEST_F(LibraryDamagedRecordTest, EveryByteOfTheRecordStaysOnDiskAndTheUserIsTold)
{
    for (const DamagedRecordCase &damaged : damagedRecordCases) {
        SCOPED_TRACE(damaged.name);
        QDir(dataFolder()).removeRecursively();
        writeDamagedLibrary(damaged);

        std::unique_ptr<LibraryRun> running = start();
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.first().file, damaged.file);
        // A list file keeps the record in place and names it; the settings
        // are set aside, with every other setting read.
        const bool keptInPlace = damaged.file != LibraryFile::Settings;
        EXPECT_EQ(told.first().unreadEntries.isEmpty(), !keptInPlace);
        EXPECT_EQ(told.first().setAsidePath.has_value(), !keptInPlace);
        if (damaged.file == LibraryFile::Settings) {
            EXPECT_EQ(told.first().salvaged, (SalvagedRecords {1, 1, false}));
            EXPECT_EQ(running->settings.settings().ollamaModel, QStringLiteral("old-model"));
        }
        if (damaged.file == LibraryFile::Snippets) {
            EXPECT_EQ(told.first().unreadEntries, QStringList {damaged.name == std::string("SnippetMissingField")
                    ? QStringLiteral("0D5E3C21-7A4B-4C8D-9E0F-1A2B3C4D5E6F")
                    : QStringLiteral(";bad")});
        }
        change(*running);
        running.reset();

        running = start();
        EXPECT_EQ(copiesOnDisk(damaged.record), 1);
        EXPECT_EQ(told.size(), keptInPlace ? 1 : 0);
        // What the file could read is read and the change is there; no
        // undecodable record comes in with a default in its place.
        const QStringList abbreviations = SnippetFixtures::abbreviations(running->store.snippets());
        EXPECT_TRUE(abbreviations.contains(QStringLiteral(";old")));
        EXPECT_TRUE(abbreviations.contains(QStringLiteral(";new")));
        EXPECT_FALSE(abbreviations.contains(QStringLiteral(";bad")));
        // A second round of saves writes the record back once more, not twice.
        change(*running);
        EXPECT_EQ(copiesOnDisk(damaged.record), 1);
    }
}

// An element of a list file that is no JSON at all costs only itself: the
// file is set aside whole, the records before and after it are read and
// written anew at once, and the user is told how many were kept.
TEST_F(LibraryDamagedRecordTest, ABrokenElementCostsOnlyItself)
{
    const QByteArray broken = "{\"name\": \"broken\", \"contentType\": }";
    for (const LibraryFile file : {LibraryFile::Snippets, LibraryFile::Groups, LibraryFile::Versions}) {
        SCOPED_TRACE(fileNameOf(file).toStdString());
        QDir(dataFolder()).removeRecursively();
        writeEarlierLibrary(oldGroup);
        const QString path = dataPath(fileNameOf(file));
        // Between two records the file reads.
        const QByteArray earlier = readFile(path);
        ASSERT_TRUE(earlier.startsWith("[\n") && earlier.endsWith("\n]"));
        const QByteArray record = earlier.sliced(2, earlier.size() - 4);
        const QByteArray damaged = "[\n" + record + ",\n  " + broken + ",\n" + record + "\n]";
        writeFile(path, damaged);

        std::unique_ptr<LibraryRun> running = start();
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.first().file, file);
        EXPECT_EQ(told.first().salvaged, (SalvagedRecords {2, 1, false}));
        ASSERT_TRUE(told.first().setAsidePath);
        const QString setAside = *told.first().setAsidePath;
        EXPECT_EQ(readFile(setAside), damaged);
        // Written anew without a change of the user's.
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path); }, std::chrono::seconds(30)));
        running.reset();

        running = start();
        EXPECT_TRUE(told.isEmpty());
        const QList<Snippet> snippets = running->store.snippets();
        const QStringList abbreviations = SnippetFixtures::abbreviations(snippets);
        ASSERT_EQ(abbreviations.count(QStringLiteral(";old")), file == LibraryFile::Snippets ? 2 : 1);
        const Snippet &old = snippets.at(abbreviations.indexOf(QStringLiteral(";old")));
        EXPECT_TRUE(running->store.group(oldGroup.id));
        EXPECT_EQ(running->versions.versions(old.id).size(), file == LibraryFile::Versions ? 2 : 1);
        EXPECT_FALSE(readFile(path).contains("broken"));
        EXPECT_EQ(readFile(setAside), damaged);
    }
}

} // namespace
