#include "ExternalFixture.h"

#include "app/ActionsBusService.h"
#include "app/ExternalInputLimits.h"
#include "base/FreedMemory.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/MissingPackage.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/TestTimeScale.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QProcess>

#include <future>

#include <unistd.h>

namespace {

const QString sigId = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString sigEntity = QStringLiteral("{'abbreviation': <';sig'>, 'content': <'Best regards'>, "
                                         "'contentTypeRawValue': <'plainText'>, 'id': <'%1'>, 'isEnabled': <true>, "
                                         "'label': <';sig label'>}")
                              .arg(sigId);
const QString errorName = QStringLiteral("GDBus.Error:com.corvenhale.Verbatix.Error.");

QDBusMessage actionCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage request = QDBusMessage::createMethodCall(ActionsBusService::serviceName, ActionsBusService::objectPath,
        QStringLiteral("com.corvenhale.Verbatix.Actions"), method);
    request.setArguments(arguments);
    return request;
}

// The actions on the test desktop's private session bus, called with gdbus
// as another program of the user would.
class ActionsBusTest : public ExternalFixture
{
protected:
    void SetUp() override
    {
        ExternalFixture::SetUp();
        const DesktopSession &desktop = DesktopSession::shared();
        if (!desktop.skipReason().isEmpty())
            SKIP_FOR_MISSING_PACKAGE() << desktop.skipReason().toStdString();
        ASSERT_TRUE(desktop.displayFailure().isEmpty()) << desktop.displayFailure().toStdString();
        ASSERT_TRUE(desktop.busFailure().isEmpty()) << desktop.busFailure().toStdString();

        Snippet sig = SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("Best regards"));
        sig.id = QUuid::fromString(sigId);
        Snippet off = SnippetFixtures::snippet(QStringLiteral(";off"), QStringLiteral("off"));
        off.isEnabled = false;
        Snippet first = SnippetFixtures::snippet(QStringLiteral(";one"), QStringLiteral("1"));
        first.contentType = ContentType::JavaScript;
        Snippet second = SnippetFixtures::snippet(QStringLiteral(";two"), QStringLiteral("2"));
        second.contentType = ContentType::JavaScript;
        createExternal({sig, off, first, second});
        clipboardHistory = QStringList {QStringLiteral("newest")};

        m_connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("actions-test")));
        service = std::make_unique<ActionsBusService>(*actions, *m_connection);
        ASSERT_TRUE(service->start());
    }

    void TearDown() override
    {
        service.reset();
        m_connection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("actions-test"));
        ExternalFixture::TearDown();
    }

    std::unique_ptr<QProcess> startGdbus(const QStringList &arguments)
    {
        auto gdbus = std::make_unique<QProcess>();
        gdbus->setProcessEnvironment(DesktopSession::shared().environment());
        gdbus->start(QStringLiteral("gdbus"), arguments);
        return gdbus;
    }

    // The reply as gdbus prints it, or the first line of its error message.
    static QString outputOf(QProcess &gdbus)
    {
        if (!waitUntil([&] { return gdbus.state() == QProcess::NotRunning; }, std::chrono::seconds(30)))
            return QStringLiteral("gdbus did not finish");
        if (gdbus.exitCode() != 0)
            return QString::fromUtf8(gdbus.readAllStandardError()).section(u'\n', 0, 0);
        return QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed();
    }

    std::unique_ptr<QProcess> startCall(const QString &method, const QStringList &arguments)
    {
        return startGdbus(
            QStringList {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                ActionsBusService::serviceName, QStringLiteral("--object-path"), ActionsBusService::objectPath,
                QStringLiteral("--method"), QStringLiteral("com.corvenhale.Verbatix.Actions.") + method}
            + arguments);
    }

    QString call(const QString &method, const QStringList &arguments = {})
    {
        return outputOf(*startCall(method, arguments));
    }

    std::unique_ptr<ActionsBusService> service;

private:
    std::unique_ptr<QDBusConnection> m_connection;
};

TEST_F(ActionsBusTest, TheInterfaceCanBeIntrospected)
{
    const QString introspection
        = outputOf(*startGdbus({QStringLiteral("introspect"), QStringLiteral("--session"), QStringLiteral("--dest"),
            ActionsBusService::serviceName, QStringLiteral("--object-path"), ActionsBusService::objectPath}));
    EXPECT_TRUE(introspection.contains(QStringLiteral("interface com.corvenhale.Verbatix.Actions")))
        << introspection.toStdString();
    for (const char *signature : {"ExpandSnippet(in  s snippetId,", "in  b pasteIntoActiveApp,", "out s ",
             "CreateSnippet(in  s abbreviation,", "in  s groupName,", "out a{sv} ", "SearchSnippets(in  s query,",
             "in  i limit,", "out aa{sv} ", "GetClipboardHistoryItem(in  i slot,", "EntitiesForIds(in  as ids,",
             "EntitiesMatching(in  s text,", "SuggestedEntities(out aa{sv} "}) {
        EXPECT_TRUE(introspection.contains(QLatin1String(signature))) << signature;
    }
}

struct CallCase
{
    const char *name;
    QString method;
    QStringList arguments;
    // The printed reply or error; a text ending in "…" is a prefix.
    QString reply;
};

class ActionsBusCallTest : public ActionsBusTest, public ::testing::WithParamInterface<CallCase>
{ };

TEST_P(ActionsBusCallTest, AnswersWithTheActionsValueOrError)
{
    const QString reply = call(GetParam().method, GetParam().arguments);
    if (GetParam().reply.endsWith(u'…'))
        EXPECT_TRUE(reply.startsWith(GetParam().reply.chopped(1))) << reply.toStdString();
    else
        EXPECT_EQ(reply, GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(Methods, ActionsBusCallTest,
    ::testing::Values(CallCase {"Expand", "ExpandSnippet", {"''", "' ;SIG '", "false"}, "('Best regards',)"},
        CallCase {"ExpandById", "ExpandSnippet", {"'" + sigId.toLower() + "'", "''", "false"}, "('Best regards',)"},
        CallCase {"ExpandNotAnId", "ExpandSnippet", {"'sig'", "''", "false"},
            "Error: GDBus.Error:org.freedesktop.DBus.Error.InvalidArgs: A snippet id is a UUID."},
        CallCase {"ExpandNotFound", "ExpandSnippet", {"''", "';nope'", "false"},
            "Error: " + errorName + "SnippetNotFound: No active snippet matched ';nope'."},
        CallCase {"ExpandDisabled", "ExpandSnippet", {"''", "';off'", "false"},
            "Error: " + errorName + "SnippetNotExpandable: Snippet ';off' is disabled or in a disabled group."},
        CallCase {"Create", "CreateSnippet", {"';new'", "''", "'Body'", "''"},
            "({'abbreviation': <';new'>, 'content': <'Body'>, 'contentTypeRawValue': <'plainText'>, 'id': <'…"},
        CallCase {"CreateWithoutAbbreviation", "CreateSnippet", {"' '", "'l'", "'c'", "''"},
            "Error: " + errorName + "InvalidAbbreviation: Abbreviation cannot be empty or contain control characters."},
        CallCase {"CreateWithoutContent", "CreateSnippet", {"';new'", "''", "''", "'Group'"},
            "Error: " + errorName + "EmptyContent: Snippet content cannot be empty."},
        CallCase {"Search", "SearchSnippets", {"'regards'", "0"}, "([" + sigEntity + "],)"},
        CallCase {"SearchNothing", "SearchSnippets", {"'zzz'", "10"}, "(@aa{sv} [],)"},
        CallCase {"ClipboardItem", "GetClipboardHistoryItem", {"1"}, "('newest',)"},
        CallCase {"ClipboardSlotOutOfRange", "GetClipboardHistoryItem", {"51"},
            "Error: " + errorName + "ClipboardItemOutOfRange: No clipboard history entry exists at slot 51."},
        CallCase {"EntitiesForIds", "EntitiesForIds", {"['" + sigId + "', '" + sigId + "']"}, "([" + sigEntity + "],)"},
        CallCase {"EntitiesForBadIds", "EntitiesForIds", {"['" + sigId + "', 'x']"},
            "Error: GDBus.Error:org.freedesktop.DBus.Error.InvalidArgs: A snippet id is a UUID."},
        CallCase {"EntitiesMatching", "EntitiesMatching", {"'best'"}, "([" + sigEntity + "],)"},
        CallCase {"SuggestedEntities", "SuggestedEntities", {}, "([" + sigEntity + ", {…"}),
    [](const auto &info) { return std::string(info.param.name); });

// Calls with arguments no command line can carry, made as another program
// would make them: each argument in turn one character over the links'
// bound, ten megabytes, and a single character a million units long. Each is refused by the argument's name alone,
// without its text, and changes nothing; one character less is served.
struct OversizedCase
{
    const char *name;
    QString method;
    // The argument at `oversized` is replaced by the long text.
    QVariantList arguments;
    int oversized;
    QString argumentName;
};

class ActionsBusOversizedTest : public ActionsBusTest, public ::testing::WithParamInterface<OversizedCase>
{
protected:
    QDBusMessage callWith(const QString &longText)
    {
        QVariantList arguments = GetParam().arguments;
        if (arguments.at(GetParam().oversized).typeId() == QMetaType::QStringList)
            arguments[GetParam().oversized] = QStringList(int(longText.size() / 36 + 1), longText.left(36));
        else
            arguments[GetParam().oversized] = longText;
        const QDBusMessage request = actionCall(GetParam().method, arguments);
        const QString address
            = DesktopSession::shared().environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("actions-test-client"));
        QDBusPendingCallWatcher watcher(client.asyncCall(request, 120000));
        EXPECT_TRUE(waitUntil([&] { return watcher.isFinished(); }, std::chrono::seconds(120)));
        return watcher.reply();
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("actions-test-client"));
        ActionsBusTest::TearDown();
    }
};

TEST_P(ActionsBusOversizedTest, IsRefusedByNameWithoutItsText)
{
    const qsizetype snippetsBefore = store->snippets().size();
    const qsizetype groupsBefore = store->groups().size();
    const QString expected = QStringLiteral("Parameter '%1' exceeds maximum length").arg(GetParam().argumentName);
    const QString texts[] = {QString(ExternalInputLimits::maxTextLength + 1, u'x'), QString(10 * 1024 * 1024, u'x'),
        // One character: a base and a million extend characters.
        u'x' + QString(1000000, QChar(0xFE0F))};
    for (const QString &text : texts) {
        const QDBusMessage reply = callWith(text);
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << text.size();
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        EXPECT_EQ(reply.errorMessage(), expected);
    }
    EXPECT_EQ(store->snippets().size(), snippetsBefore);
    EXPECT_EQ(store->groups().size(), groupsBefore);

    // The ids count together: 1,820 ids of 36 characters keep to the bound.
    const QString withinBound(
        GetParam().argumentName == QStringLiteral("ids") ? 36 * 1819 : ExternalInputLimits::maxTextLength, u'x');
    const QDBusMessage served = callWith(withinBound);
    EXPECT_NE(served.errorMessage(), expected);
}

INSTANTIATE_TEST_SUITE_P(Arguments, ActionsBusOversizedTest,
    ::testing::Values(OversizedCase {"ExpandId", "ExpandSnippet", {QString(), QString(), false}, 0, "snippetId"},
        OversizedCase {"ExpandAbbreviation", "ExpandSnippet", {QString(), QString(), false}, 1, "abbreviation"},
        OversizedCase {"CreateAbbreviation", "CreateSnippet", {";n", "l", "c", "g"}, 0, "abbreviation"},
        OversizedCase {"CreateLabel", "CreateSnippet", {";n", "l", "c", "g"}, 1, "label"},
        OversizedCase {"CreateContent", "CreateSnippet", {";n", "l", "c", "g"}, 2, "content"},
        OversizedCase {"CreateGroup", "CreateSnippet", {";n", "l", "c", "g"}, 3, "groupName"},
        OversizedCase {"Search", "SearchSnippets", {QString(), 10}, 0, "query"},
        OversizedCase {"EntitiesForIds", "EntitiesForIds", {QStringList()}, 0, "ids"},
        OversizedCase {"EntitiesMatching", "EntitiesMatching", {QString()}, 0, "text"}),
    [](const auto &info) { return std::string(info.param.name); });

// An argument of a type that no action takes is refused before it is
// decoded, naming the argument: ten megabytes in a variant where a text is
// expected, and a list of lists of texts where a list of texts is.
TEST_F(ActionsBusTest, RefusesAnArgumentOfAnUntakenTypeByName)
{
    const QString address = DesktopSession::shared().environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("actions-test-untaken"));
    qDBusRegisterMetaType<QList<QStringList>>();
    const struct
    {
        QDBusMessage request;
        QString argumentName;
    } cases[] = {
        {actionCall(QStringLiteral("ExpandSnippet"),
             {QVariant::fromValue(QDBusVariant(QString(10 * 1024 * 1024, u'x'))), QString(), false}),
            QStringLiteral("snippetId")},
        {actionCall(QStringLiteral("EntitiesForIds"),
             {QVariant::fromValue(QList<QStringList>(1000, QStringList(100, sigId)))}),
            QStringLiteral("ids")},
    };
    for (const auto &call : cases) {
        QDBusPendingCallWatcher watcher(client.asyncCall(call.request, scaledCeilingMs(120000)));
        ASSERT_TRUE(waitUntil([&] { return watcher.isFinished(); }, std::chrono::seconds(120)));
        EXPECT_EQ(watcher.reply().errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        EXPECT_EQ(watcher.reply().errorMessage(),
            QStringLiteral("Parameter '%1' is of a type that no action takes").arg(call.argumentName));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("actions-test-untaken"));
}

// The bus thread answers a refusal alone: a ten-megabyte call sent from
// another program is refused while the main thread does not turn at all,
// and a bounded call sent with it waits for the main thread and is answered
// as soon as it turns.
TEST_F(ActionsBusTest, RefusesAnOversizedCallWithoutTheMainThreadAndServesAConcurrentCall)
{
    const QString address = DesktopSession::shared().environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const auto sendFromAnotherProgram = [&address](const QString &name, const QDBusMessage &request) {
        return std::async(std::launch::async, [address, name, request] {
            const QDBusMessage reply
                = QDBusConnection::connectToBus(address, name).call(request, QDBus::Block, scaledCeilingMs(120000));
            QDBusConnection::disconnectFromBus(name);
            return reply;
        });
    };
    std::future<QDBusMessage> oversized = sendFromAnotherProgram(QStringLiteral("actions-test-oversized"),
        actionCall(QStringLiteral("ExpandSnippet"), {QString(), QString(10 * 1024 * 1024, u'x'), false}));
    std::future<QDBusMessage> bounded = sendFromAnotherProgram(QStringLiteral("actions-test-bounded"),
        actionCall(QStringLiteral("SearchSnippets"), {QStringLiteral("regards"), 10}));

    ASSERT_EQ(oversized.wait_for(scaledCeiling(std::chrono::seconds(60))), std::future_status::ready)
        << "the refusal waited for the main thread";
    const QDBusMessage refusal = oversized.get();
    EXPECT_EQ(refusal.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_EQ(refusal.errorMessage(), QStringLiteral("Parameter 'abbreviation' exceeds maximum length"));
    EXPECT_EQ(bounded.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "a bounded call is served by the actions on the main thread";

    ASSERT_TRUE(waitUntil([&] { return bounded.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(30)));
    const QDBusMessage answer = bounded.get();
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    const auto entities = qdbus_cast<QList<QVariantMap>>(answer.arguments().value(0));
    ASSERT_EQ(entities.size(), 1);
    EXPECT_EQ(entities.first().value(QStringLiteral("id")).toString(), sigId);
}

// The resident memory of this process, in megabytes.
double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return double(pages.value(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// A million ids (some 41 MB on the bus, a million small texts once decoded)
// are refused, and the memory their decoding took goes back to the system
// soon after rather than staying with the bus threads for the program's life
// (130 MB without). The calling side lives in this process too and frees its
// copy of the message on its own schedule, which a loaded machine can put
// after the release: a margin of one such copy is allowed for it. The
// allocator is set up as the program sets it at its start; left to glibc's
// own limits, which rise with each large block freed, the message's blocks
// can stay in the bus threads' arenas, the calling side's among them.
TEST_F(ActionsBusTest, GivesBackTheMemoryOfARefusedMillionIds)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator holds freed blocks in its quarantine";
#endif
    FreedMemory::mapLargeBlocksApart();
    const QString address = DesktopSession::shared().environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("actions-test-million"));
    const double before = residentMegabytes();
    QDBusPendingCallWatcher watcher(client.asyncCall(
        actionCall(QStringLiteral("EntitiesForIds"), {QStringList(1000000, sigId)}), scaledCeilingMs(120000)));
    ASSERT_TRUE(waitUntil([&] { return watcher.isFinished(); }, std::chrono::seconds(120)));
    EXPECT_EQ(watcher.reply().errorMessage(), QStringLiteral("Parameter 'ids' exceeds maximum length"));
    double held = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            held = residentMegabytes() - before;
            return held < 48;
        },
        std::chrono::seconds(30)))
        << held << " MB kept";
    QDBusConnection::disconnectFromBus(QStringLiteral("actions-test-million"));
}

// The most this process has held since the peak was last reset, in megabytes.
double peakResidentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// A million ids are refused from the message's size, without being decoded
// into a million texts: 171 MB more at the peak when they were. This process
// sends the call too, and its own marshalling and the received message take
// 95-116 MB of that peak (the least alone, the most after the suite's other
// calls): the bound lies between.
TEST_F(ActionsBusTest, RefusesAMillionIdsWithoutDecodingThem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator holds freed blocks in its quarantine";
#endif
    QFile peakReset(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(peakReset.open(QIODevice::WriteOnly));
    const QString address = DesktopSession::shared().environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("actions-test-undecoded"));
    const QDBusMessage request = actionCall(QStringLiteral("EntitiesForIds"), {QStringList(1000000, sigId)});
    const double before = residentMegabytes();
    peakReset.write("5");
    peakReset.close();
    QDBusPendingCallWatcher watcher(client.asyncCall(request, scaledCeilingMs(120000)));
    ASSERT_TRUE(waitUntil([&] { return watcher.isFinished(); }, std::chrono::seconds(120)));
    EXPECT_EQ(watcher.reply().errorMessage(), QStringLiteral("Parameter 'ids' exceeds maximum length"));
    const double peak = peakResidentMegabytes() - before;
    EXPECT_LT(peak, 140) << peak << " MB more at the peak";
    QDBusConnection::disconnectFromBus(QStringLiteral("actions-test-undecoded"));
}

TEST_F(ActionsBusTest, TwoScriptExpansionsRunTogetherAndBothAreAnswered)
{
    scripts.setHandler(
        [](const ScriptServiceRequest &) -> FakeScriptService::Outcome { return FakeScriptService::NoAnswer {}; });
    const auto first = startCall(QStringLiteral("ExpandSnippet"), {"''", "';one'", "false"});
    const auto second = startCall(QStringLiteral("ExpandSnippet"), {"''", "';two'", "false"});
    // Both are in the script service at once: neither call waits for the other.
    ASSERT_TRUE(waitUntil([&] { return scripts.requests().size() == 2; }, std::chrono::seconds(30)));
    for (int i = 0; i < 2; ++i)
        scripts.answer(i, ScriptServiceReply {QStringLiteral("out ") + scripts.requests().at(i).script});
    const QString answers = outputOf(*first) + u'|' + outputOf(*second);
    EXPECT_EQ(answers, QStringLiteral("('out 1',)|('out 2',)"));
}

TEST_F(ActionsBusTest, ASecondInstanceDoesNotQueueForTheName)
{
    ActionsBusService other(*actions,
        QDBusConnection::connectToBus(
            DesktopSession::shared().environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
            QStringLiteral("actions-test-other")));
    EXPECT_FALSE(other.start());
    EXPECT_EQ(call(QStringLiteral("GetClipboardHistoryItem"), {"1"}), QStringLiteral("('newest',)"));
    QDBusConnection::disconnectFromBus(QStringLiteral("actions-test-other"));
}

} // namespace
