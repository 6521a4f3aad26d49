// One machine of the sync tests as a process of its own: the real library
// files in $VERBATIX_DATA_DIR, the real outbox journal beside them, and the
// PostgreSQL back end, reached with the libpq keyword=value arguments. It
// reads one command per line on stdin and answers each with one line:
//   add <id> <abbreviation> <content>   edit <id> <content>   delete <id>
//   save    (the library is on disk)     sync   ("ok idle" or "ok error <why>")
//   show <id>   ("ok <content>", "ok deleted" or "ok none")
//   queued      ("ok <entries in the outbox>")
//   use <id>    (an expansion of the snippet)   uses <id>   ("ok <use count>")
//   versions <id>   ("ok <the versions' contents, newest first, joined by |>")
//   status      ("ok <the sync status's kind and text>")
//   switch on|off   (Enable Sync, written as the preferences write it)
//   switched    ("ok on" or "ok off": Enable Sync as this run knows it)
// A notification from the database starts a cycle, and a change a push
// shortly after, as in the application; the argument "changePush=off" leaves
// the pushes to the sync command, and "notifications=off" every cycle. Sync
// is always on, unless "switch=settings" makes it follow Enable Sync in the
// settings file, with a cycle at start when it is on there, as the
// application does. The end of stdin ends the process as a quit would.

#include "testsupport/NoSnippetIndex.h"

#include "base/DataFolder.h"
#include "base/UserDefaults.h"
#include "platform/linux/BootClockSleep.h"
#include "platform/linux/PostgresCloudDatabase.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreDiskFiles.h"
#include "storage/SnippetVersionStore.h"
#include "sync/SyncService.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <cerrno>
#include <coroutine>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

class Peer
{
public:
    Peer(const QMap<QByteArray, QByteArray> &connection, bool pushChanges, bool answerNotifications, bool followsSwitch)
        : m_pushChanges(pushChanges)
        , m_followsSwitch(followsSwitch)
        , m_database([&] {
            PostgresCloudDatabase::Options options;
            options.resolveConnection = [connection] { return PostgresConnectionSettings::Resolution(connection); };
            return options;
        }())
    {
        m_store.setSyncHook(&m_service);
        if (answerNotifications) {
            QObject::connect(
                &m_database, &CloudDatabase::remoteNotification, &m_service, [this] { m_service.performSync(); });
        }
    }

    ~Peer()
    {
        m_store.setSyncHook(&SnippetStoreSyncHook::none());
        m_service.flushOutbox();
        m_store.flushNow();
    }

    QCoro::Task<> waitForLoad()
    {
        co_await m_store.hydrationTask();
        co_await m_settings.waitUntilHydrated();
        if (!m_followsSwitch)
            co_return;
        if (m_settings.settings().syncEnabled)
            m_service.performSync().then([this] { m_service.startPeriodicSync(); });
        // Later changes of the switch, as the application hands them on.
        m_switchedOn = m_settings.settings().syncEnabled;
        QObject::connect(&m_settings, &SettingsStore::settingsChanged, &m_service, [this] {
            if (std::exchange(m_switchedOn, m_settings.settings().syncEnabled) != m_switchedOn)
                m_service.handleSyncSettingChanged(m_switchedOn);
        });
    }

    QCoro::Task<QString> handle(QString line)
    {
        const QStringList words = line.split(u' ');
        const QString &command = words.value(0);
        const QUuid id = QUuid::fromString(words.value(1));
        if (command == u"add" && words.size() >= 4) {
            Snippet snippet;
            snippet.id = id;
            snippet.abbreviation = words.at(2);
            snippet.content = words.mid(3).join(u' ');
            snippet.createdAt = snippet.modifiedAt = QDateTime::currentDateTimeUtc();
            m_store.addSnippet(snippet);
            co_return QStringLiteral("ok");
        }
        if (command == u"edit" && words.size() >= 3) {
            std::optional<Snippet> snippet = m_store.snippet(id);
            if (!snippet)
                co_return QStringLiteral("error no such snippet");
            snippet->content = words.mid(2).join(u' ');
            m_store.updateSnippet(*snippet, false, false);
            co_return QStringLiteral("ok");
        }
        if (command == u"delete") {
            m_store.deleteSnippetPermanently(id);
            co_return QStringLiteral("ok");
        }
        if (command == u"save") {
            QFuture<void> saving = m_store.saveNow();
            co_await saving;
            co_return m_store.lastError() ? QStringLiteral("error ") + m_store.lastError()->description
                                          : QStringLiteral("ok");
        }
        if (command == u"sync")
            co_return co_await sync();
        if (command == u"show") {
            const std::optional<Snippet> snippet = m_store.snippet(id);
            if (!snippet)
                co_return QStringLiteral("ok none");
            co_return snippet->isDeleted() ? QStringLiteral("ok deleted") : QStringLiteral("ok ") + snippet->content;
        }
        if (command == u"use") {
            if (const std::optional<Snippet> snippet = m_store.snippet(id))
                m_store.recordUsage(*snippet);
            co_return QStringLiteral("ok");
        }
        if (command == u"uses") {
            const std::optional<Snippet> snippet = m_store.snippet(id);
            co_return QStringLiteral("ok %1").arg(snippet ? snippet->useCount : -1);
        }
        if (command == u"versions") {
            QStringList contents;
            for (const SnippetVersion &version : m_versions.versions(id))
                contents << version.content;
            co_return QStringLiteral("ok ") + contents.join(u'|');
        }
        if (command == u"status") {
            const SyncStatus &status = m_service.syncStatus();
            static const char *kinds[] = {"error", "idle", "syncing", "disabled"};
            co_return QStringLiteral("ok %1 %2").arg(QLatin1StringView(kinds[int(status.kind)]), status.errorText);
        }
        if (command == u"switch" && (words.value(1) == u"on" || words.value(1) == u"off")) {
            AppSettings settings = m_settings.settings();
            settings.syncEnabled = words.value(1) == u"on";
            m_settings.setSettings(settings, SettingsStore::Write::AtOnce);
            co_return QStringLiteral("ok");
        }
        if (command == u"switched")
            co_return isSyncOn() ? QStringLiteral("ok on") : QStringLiteral("ok off");
        if (command == u"queued") {
            const SyncOutboxState &outbox = m_service.outboxState();
            co_return QStringLiteral("ok %1").arg(outbox.changes.size() + outbox.deletions.size());
        }
        co_return QStringLiteral("error unknown command");
    }

private:
    // A cycle that a notification started takes this request as its re-run;
    // the answer waits for both.
    QCoro::Task<QString> sync()
    {
        co_await m_service.performSync();
        while (m_service.syncStatus().kind == SyncStatus::Kind::Syncing)
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        const SyncStatus &status = m_service.syncStatus();
        co_return status.kind == SyncStatus::Kind::Idle ? QStringLiteral("ok idle")
                                                        : QStringLiteral("ok error ") + status.errorText;
    }

    bool isSyncOn() const { return !m_followsSwitch || m_settings.settings().syncEnabled; }

    bool m_pushChanges;
    bool m_followsSwitch;
    PostgresCloudDatabase m_database;
    SettingsStore m_settings {PersistenceService::shared()};
    // Enable Sync as last handed to the service.
    bool m_switchedOn = false;
    SnippetStoreDiskFiles m_files {PersistenceService::shared(), SnippetImageStore::shared()};
    SnippetVersionStore m_versions {m_files, SnippetVersionStoreOptions {}};
    NoSnippetIndex m_index;
    SnippetStore m_store {SnippetStore::Collaborators {
        .files = m_files,
        .index = m_index,
        .versions = m_versions,
        .isSyncEnabled = [this] { return isSyncOn(); },
    }};
    SyncService m_service {SyncService::Collaborators {
        .store = m_store,
        .database = m_database,
        .isSyncEnabled = [this] { return isSyncOn(); },
        .sleep = sleepCountingSuspend,
        .readImage = [this](const QUuid &id) { return m_files.readImage(id); },
        .imageFileExists = [](const QUuid &) { return false; },
        .defaults = nullptr,
        .journalPath = {},
        .changePushDelay = m_pushChanges ? std::optional(std::chrono::milliseconds(2000)) : std::nullopt,
    }};
};

// Waits for the notifier's next activation. QCoro's signal awaiter cannot
// take this signal: its queued call binds the private tag from a null argument.
struct Activation
{
    QSocketNotifier &notifier;
    QMetaObject::Connection connection;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        connection = QObject::connect(
            &notifier, &QSocketNotifier::activated, &notifier,
            [this, waiting] {
                QObject::disconnect(connection);
                waiting.resume();
            },
            Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }
};

QCoro::Task<> serve(Peer &peer)
{
    co_await peer.waitForLoad();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    // Never blocking: an activation may be reported once more after its
    // data was read, and a blocking read would then stop the event loop,
    // with the machine's own timers, until the next command.
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    for (;;) {
        qsizetype newline = pending.indexOf('\n');
        while (newline < 0) {
            co_await Activation {input, {}};
            char buffer[4096];
            const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (read < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (read <= 0)
                co_return;
            pending.append(buffer, read);
            newline = pending.indexOf('\n');
        }
        const QString line = QString::fromUtf8(pending.first(newline));
        pending.remove(0, newline + 1);
        const QString reply = co_await peer.handle(line);
        std::fputs((reply + u'\n').toUtf8().constData(), stdout);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    UserDefaults::setSharedFilePath(DataFolder::path() + QStringLiteral("/defaults.conf"));
    // Each machine making a date group of its own would only add noise.
    UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
    QMap<QByteArray, QByteArray> connection;
    for (const QString &argument : app.arguments().mid(1)) {
        const qsizetype equals = argument.indexOf(u'=');
        connection.insert(argument.left(equals).toUtf8(), argument.mid(equals + 1).toUtf8());
    }
    const bool pushChanges = connection.take("changePush") != "off";
    const bool answerNotifications = connection.take("notifications") != "off";
    const bool followsSwitch = connection.take("switch") == "settings";
    Peer peer(connection, pushChanges, answerNotifications, followsSwitch);
    serve(peer).then([] { QCoreApplication::quit(); });
    return app.exec();
}
