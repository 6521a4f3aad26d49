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

} // namespace
