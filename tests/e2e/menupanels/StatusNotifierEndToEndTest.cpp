#include "ProgramFolders.h"
#include "StatusNotifierWatcherStandIn.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/VisibleWindows.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "OpenboxTest.h"

namespace {

using namespace std::chrono_literals;

// The program's icon through a status notifier host (no icon position):
// the host reads the commands from the exported menu, and activating the
// item opens the panel centred at the top of the screen.
class StatusNotifierEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            session.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("watcher")));
        ASSERT_TRUE(bus->isConnected());
        ASSERT_TRUE(bus->registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals
                | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(bus->registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

        m_folders.markLaunchedBefore();
        m_program.setProcessEnvironment(m_folders.environment(session.environment(), dataFolder()));
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        m_program.start(QStringLiteral(VERBATIX_PROGRAM), {});
        ASSERT_TRUE(waitUntil([&] { return !watcher.items().isEmpty(); }, 60s))
            << QString::fromUtf8(m_program.readAll()).toStdString();
        item = watcher.items().constFirst();
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.terminate();
            if (!m_program.waitForFinished(10000))
                m_program.kill();
        }
        if (bus)
            QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
        OpenboxTestOn::TearDown();
    }

    // The item's service and object path.
    QString itemService() const { return item.section(u'/', 0, 0); }
    QString itemPath() const
    {
        const QString path = item.contains(u'/') ? u"/"_qs + item.section(u'/', 1) : QString();
        return path.isEmpty() ? u"/StatusNotifierItem"_qs : path;
    }

    QDBusMessage call(const QString &path, const QString &interface, const QString &method, const QVariantList &args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(itemService(), path, interface, method);
        message.setArguments(args);
        // The program may ask the watcher, served by this loop, meanwhile.
        QDBusPendingCall pending = bus->asyncCall(message, 10000);
        waitUntil([&] { return pending.isFinished(); }, 20s);
        return pending.reply();
    }

    // The labels of a dbusmenu layout, depth first.
    static void collectLabels(const QDBusArgument &argument, QStringList &labels)
    {
        int id = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> id >> properties;
        if (properties.contains(u"label"_qs))
            labels << properties.value(u"label"_qs).toString();
        argument.beginArray();
        while (!argument.atEnd()) {
            QDBusVariant child;
            argument >> child;
            collectLabels(child.variant().value<QDBusArgument>(), labels);
        }
        argument.endArray();
        argument.endStructure();
    }

    StatusNotifierWatcherStandIn watcher;
    std::unique_ptr<QDBusConnection> bus;
    QString item;
    QProcess m_program;
    ProgramFolders m_folders;
};

TEST_F(StatusNotifierEndToEndTest, TheMenuListsTheCommandsAndActivatingCentresThePanelAtTheTop)
{
    const QDBusMessage menuPath = call(
        itemPath(), u"org.freedesktop.DBus.Properties"_qs, u"Get"_qs, {u"org.kde.StatusNotifierItem"_qs, u"Menu"_qs});
    ASSERT_EQ(menuPath.type(), QDBusMessage::ReplyMessage) << menuPath.errorMessage().toStdString();
    const QString menu
        = menuPath.arguments().constFirst().value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    const QDBusMessage layout = call(menu, u"com.canonical.dbusmenu"_qs, u"GetLayout"_qs, {0, -1, QStringList()});
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage)
        << layout.errorMessage().toStdString() << " running " << (m_program.state() == QProcess::Running)
        << QString::fromUtf8(m_program.readAll()).toStdString();
    QStringList labels;
    collectLabels(layout.arguments().value(1).value<QDBusArgument>(), labels);
    for (const QString &command :
        {u"Pause Expansion"_qs, u"New Snippet..."_qs, u"Quick Create..."_qs, u"Search Snippets..."_qs,
            u"Clipboard History..."_qs, u"Open Verbatix"_qs, u"Preferences..."_qs, u"Quit Verbatix"_qs}) {
        EXPECT_TRUE(labels.filter(command).size() == 1)
            << command.toStdString() << " in " << labels.join(u" | ").toStdString();
    }

    const QDBusMessage activated = call(itemPath(), u"org.kde.StatusNotifierItem"_qs, u"Activate"_qs, {0, 0});
    ASSERT_EQ(activated.type(), QDBusMessage::ReplyMessage) << activated.errorMessage().toStdString();
    const Window panel = waitForVisibleWindow(WindowTrait::Name, u"^Verbatix Menu$"_qs);
    ASSERT_NE(panel, Window(None));
    XWindowAttributes attributes {};
    ASSERT_TRUE(XGetWindowAttributes(display, panel, &attributes));
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display, panel, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    EXPECT_EQ(y, 0) << "at the top";
    EXPECT_NEAR(x + attributes.width / 2, screenWidth / 2, 2) << "centred";
}

} // namespace
