// Kills a process that keeps changing the library, with SIGKILL at random
// moments, and checks after each kill that nothing was lost or mixed: every
// library file and image sidecar holds the contents last confirmed saved or
// contents whose save had begun, every library file decodes, no image file
// is gone that the process did not remove itself, and a snippet whose image
// its permanent deletion removed just before the kill is still loaded, with
// the missing image logged.
//
//   crash_trial [--trials <n>] [--seed <n>]

#include "FileJournal.h"
#include "LibraryChanger.h"

#include "storage/PersistenceService.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStoreDiskFiles.h"
#include "testsupport/LogCapture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <random>

#include <signal.h>

namespace {

const QByteArray absent = QByteArrayLiteral("absent");

// What one file may hold: the contents last confirmed, or any announced since.
struct FileHistory
{
    QByteArray confirmed = absent;
    QByteArrayList announced;
};

QByteArray stateOnDisk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return absent;
    return JournalingFileOperations::digest(file.readAll());
}

class CrashTrials
{
public:
    explicit CrashTrials(quint64 seed)
        : m_random(seed)
    {
        qputenv("VERBATIX_DATA_DIR", dataFolder().toUtf8());
    }

    bool seedLibrary();
    bool runTrial(int trial);
    void printSummary(int trials) const;
    bool failed() const { return m_failures > 0; }

private:
    QString dataFolder() const { return m_root.path() + QStringLiteral("/data"); }
    bool fail(int trial, const QString &why);
    void record(const QByteArray &line);
    bool checkFiles(int trial);
    bool checkDecoding(int trial);

    QTemporaryDir m_root;
    std::mt19937_64 m_random;
    QHash<QString, FileHistory> m_files;
    QSet<QString> m_leftovers;
    int m_killsWithSaveUnderWay = 0;
    // Image files the changer removed on purpose, by a permanent deletion.
    QSet<QString> m_removedByChanger;
    int m_deletedImagesListed = 0;
    int m_imagesLostToKill = 0;
    int m_failures = 0;
};

bool CrashTrials::seedLibrary()
{
    SnippetImageStore images;
    PersistenceService persistence(images);
    QList<Snippet> snippets;
    QList<SnippetVersion> versions;
    for (int i = 0; i < 1000; ++i) {
        Snippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.abbreviation = QStringLiteral(";s%1").arg(i);
        snippet.createdAt = snippet.modifiedAt = QDateTime::currentDateTimeUtc();
        snippet.content = QStringLiteral("Snippet %1 with {{date}} and {{clipboard}}").arg(i);
        if (i % 20 == 0) {
            snippet.contentType = ContentType::Image;
            snippet.imageData = QByteArray(512, char(i));
            if (!std::holds_alternative<bool>(images.writeImage(snippet)))
                return false;
        }
        if (i % 10 == 0)
            versions.append(SnippetVersion::make(snippet, QStringLiteral("Created")));
        snippets.append(snippet);
    }
    if (persistence.saveSnippets(snippets) || persistence.saveGroups({}) || persistence.saveSettings({})
        || persistence.saveVersions(versions))
        return false;
    QDirIterator files(dataFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        m_files[QDir(dataFolder()).relativeFilePath(path)].confirmed = stateOnDisk(path);
    }
    return true;
}

void CrashTrials::record(const QByteArray &line)
{
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() < 2)
        return;
    FileHistory &history = m_files[QString::fromUtf8(parts[1])];
    if (parts[0] == "write" && parts.size() == 3)
        history.announced.append(parts[2]);
    else if (parts[0] == "remove") {
        history.announced.append(absent);
        m_removedByChanger.insert(QString::fromUtf8(parts[1]));
    }
    else if ((parts[0] == "written" || parts[0] == "removed") && !history.announced.isEmpty()) {
        // Steps on one file are serialised, so the last one announced is the
        // one just confirmed.
        history.confirmed = history.announced.takeLast();
        history.announced.clear();
    }
}

bool CrashTrials::runTrial(int trial)
{
    const auto saveDelay = std::chrono::milliseconds(2 + m_random() % 40);
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--child"), dataFolder(), m_root.path() + QStringLiteral("/defaults.conf"),
        QString::number(m_random()), QString::number(saveDelay.count())});
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start();
    if (!child.waitForStarted())
        return fail(trial, QStringLiteral("the child did not start"));

    bool ready = false;
    QElapsedTimer clock;
    clock.start();
    qint64 killAt = 30000;
    while (clock.elapsed() < killAt) {
        if (child.state() == QProcess::NotRunning)
            return fail(
                trial, QStringLiteral("the child ended by itself: ") + QString::fromUtf8(child.readAllStandardError()));
        child.waitForReadyRead(int(qMax<qint64>(1, killAt - clock.elapsed())));
        while (child.canReadLine()) {
            const QByteArray line = child.readLine();
            if (line == "ready\n" && !ready) {
                ready = true;
                killAt = clock.elapsed() + qint64(m_random() % 600);
            } else {
                record(line);
            }
        }
    }
    if (!ready)
        return fail(trial, QStringLiteral("the child did not load the library in time"));
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        record(line);

    return checkFiles(trial) && checkDecoding(trial);
}

bool CrashTrials::checkFiles(int trial)
{
    bool saveUnderWay = false;
    for (auto entry = m_files.begin(); entry != m_files.end(); ++entry) {
        FileHistory &history = entry.value();
        const QByteArray state = stateOnDisk(dataFolder() + u'/' + entry.key());
        if (state != history.confirmed && !history.announced.contains(state))
            return fail(trial, entry.key() + QStringLiteral(" holds contents that were never saved"));
        saveUnderWay = saveUnderWay || !history.announced.isEmpty();
        history = {state, {}};
    }
    QDirIterator files(dataFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = QDir(dataFolder()).relativeFilePath(files.next());
        if (m_files.contains(path) || m_leftovers.contains(path))
            continue;
        // A write cut short leaves its temporary file ("<name>.XXXXXX") beside
        // the untouched original: clutter, but nothing lost.
        if (m_files.contains(path.chopped(7)) && path.at(path.size() - 7) == u'.') {
            m_leftovers.insert(path);
            continue;
        }
        return fail(trial, QStringLiteral("unexpected file ") + path);
    }
    m_killsWithSaveUnderWay += saveUnderWay;
    return true;
}

bool CrashTrials::checkDecoding(int trial)
{
    PersistenceService persistence;
    const auto decodes = [&](LibraryFile file, auto decode) {
        const auto loaded = persistence.load(file, decode);
        return loaded.value.has_value() && !loaded.error;
    };
    if (!decodes(LibraryFile::Groups, PersistenceService::decodeList<SnippetGroup>)
        || !decodes(LibraryFile::Versions, PersistenceService::decodeList<SnippetVersion>)
        || !decodes(LibraryFile::Settings, PersistenceService::decode<AppSettings>))
        return fail(trial, QStringLiteral("a library file does not decode"));
    const auto snippets = persistence.load(LibraryFile::Snippets, PersistenceService::decodeList<Snippet>);
    if (!snippets.value || snippets.value->isEmpty())
        return fail(trial, QStringLiteral("the snippet list does not decode or is empty"));

    // A snippet in the list without its image file: either its permanent
    // deletion removed the file and the kill came before the list's save,
    // which loses nothing the user kept, or the image was lost to the kill.
    QList<QUuid> missingImages;
    int lostToKill = 0;
    for (const Snippet &snippet : *snippets.value) {
        const QString path = SnippetImageStore::filePath(snippet.id);
        if (snippet.contentType != ContentType::Image || QFile::exists(path))
            continue;
        missingImages.append(snippet.id);
        lostToKill += !m_removedByChanger.contains(QDir(dataFolder()).relativeFilePath(path));
    }
    m_imagesLostToKill += lostToKill;
    if (lostToKill > 0)
        return fail(trial, QStringLiteral("%1 image file(s) lost to the kill").arg(lostToKill));
    if (missingImages.isEmpty())
        return true;

    // The store's load keeps such a snippet and says its image is gone.
    const LogCapture log;
    SnippetImageStore images;
    SnippetStoreDiskFiles files(persistence, images);
    const LoadedLibrary loaded = files.loadLibrary();
    if (loaded.snippetsReadError || loaded.snippets.size() != snippets.value->size())
        return fail(trial, QStringLiteral("the library does not load with an image missing"));
    for (const QUuid &id : missingImages) {
        const QString idText = id.toString(QUuid::WithoutBraces).toUpper();
        if (!log.lines().join(u'\n').contains(idText))
            return fail(
                trial, QStringLiteral("the missing image of snippet ") + idText + QStringLiteral(" was not logged"));
    }
    m_deletedImagesListed += int(missingImages.size());
    return true;
}

bool CrashTrials::fail(int trial, const QString &why)
{
    ++m_failures;
    fprintf(stderr, "crash trial %d: %s\n", trial, qPrintable(why));
    return false;
}

void CrashTrials::printSummary(int trials) const
{
    printf("crash trial: %d trials passed, %d killed while a save was under way, %d images lost to a kill, "
           "%d deleted snippets' images still listed (logged), %lld temporary files left behind, %d failed\n",
        trials, m_killsWithSaveUnderWay, m_imagesLostToKill, m_deletedImagesListed,
        static_cast<long long>(m_leftovers.size()), m_failures);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 6 && arguments.at(1) == QStringLiteral("--child")) {
        return runLibraryChanger({arguments.at(2), arguments.at(3), arguments.at(4).toULongLong(),
            std::chrono::milliseconds(arguments.at(5).toInt()), 1});
    }

    int trials = 50;
    quint64 seed = std::random_device()();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == QStringLiteral("--trials"))
            trials = arguments.at(i + 1).toInt();
        else if (arguments.at(i) == QStringLiteral("--seed"))
            seed = arguments.at(i + 1).toULongLong();
    }
    printf("crash trial: seed %llu\n", static_cast<unsigned long long>(seed));
    CrashTrials crashTrials(seed);
    if (!crashTrials.seedLibrary()) {
        fprintf(stderr, "crash trial: could not write the starting library\n");
        return 1;
    }
    int trial = 0;
    while (trial < trials && crashTrials.runTrial(trial))
        ++trial;
    crashTrials.printSummary(trial);
    return crashTrials.failed() ? 1 : 0;
}
