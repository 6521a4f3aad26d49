#include "testsupport/IsolatedDataTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QUrl>

#include <iostream>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "HostProgram.h"
#include "OpenboxTest.h"

namespace {

// The main window over the application's services, with its library in the
// test's data folder, on a desktop that openbox runs and whose session has
// accessibility switched off.
class MainWindowEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setAccessibility(false);
        QProcessEnvironment environment = session.environment();
        environment.insert(QStringLiteral("VERBATIX_DATA_DIR"), dataFolder());
        host = std::make_unique<HostProgram>(QStringLiteral(VERBATIX_MAIN_WINDOW_HOST), environment);
        ASSERT_FALSE(host->take(QStringLiteral("ready"), std::chrono::seconds(30)).isEmpty())
            << host->reports().join(u" | ").toStdString();
    }

    void TearDown() override
    {
        host.reset();
        if (!IsSkipped())
            setAccessibility(true);
        OpenboxTestOn::TearDown();
    }

    void setAccessibility(bool on)
    {
        run(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
                QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
                on ? QStringLiteral("variant:boolean:true") : QStringLiteral("variant:boolean:false")});
    }

    // Where the host says a widget or row is on the screen.
    QPoint where(const QString &command, const QString &name)
    {
        host->send((command + u' ' + name).toUtf8());
        const QStringList at = host->take(QStringLiteral("at ") + name + u' ').split(u' ');
        if (at.size() != 4) {
            ADD_FAILURE() << "no place for " << name.toStdString()
                          << "; reports: " << host->reports().join(u" | ").toStdString();
            return {};
        }
        return {at[2].toInt(), at[3].toInt()};
    }

    void mouse(const QStringList &arguments) { run(QStringLiteral("xdotool"), arguments); }

    void moveTo(const QPoint &point)
    {
        mouse({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
            QString::number(point.y())});
    }

    void click(const QPoint &point)
    {
        moveTo(point);
        mouse({QStringLiteral("click"), QStringLiteral("1")});
    }

    void keys(const QStringList &arguments)
    {
        QStringList all {arguments.first(), QStringLiteral("--delay"), QStringLiteral("40")};
        all << arguments.mid(1);
        run(QStringLiteral("xdotool"), all);
    }

    int count()
    {
        host->send("count");
        return host->take(QStringLiteral("count ")).section(u' ', 1).toInt();
    }

    void screenshot(const QString &name)
    {
        const QString path = QCoreApplication::applicationDirPath() + u'/' + name + QStringLiteral(".png");
        host->send("screenshot " + QUrl::toPercentEncoding(path));
        EXPECT_FALSE(host->take(QStringLiteral("screenshot ")).isEmpty());
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    // The group id, upper case, that the library file gives the snippet.
    static QString groupOnDisk(const QString &library, const QString &abbreviation)
    {
        QFile file(library);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        for (const QJsonValue &snippet : QJsonDocument::fromJson(file.readAll()).array()) {
            if (snippet[u"abbreviation"].toString() == abbreviation)
                return snippet[u"groupId"].toString().toUpper();
        }
        return {};
    }

    std::unique_ptr<HostProgram> host;
};

TEST_F(MainWindowEndToEndTest, BannerRequestNewSnippetAndSearch)
{
    EXPECT_FALSE(host->take(QStringLiteral("banner shown")).isEmpty()) << "accessibility is off";
    host->send("seed");
    const QString workId = host->take(QStringLiteral("seeded ")).section(u' ', 1).toUpper();
    ASSERT_FALSE(workId.isEmpty());
    screenshot(QStringLiteral("main-e2e-banner"));

    click(where(QStringLiteral("where"), QStringLiteral("accessibility-banner-request")));
    EXPECT_FALSE(host->take(QStringLiteral("banner gone")).isEmpty()) << "Request Access turned accessibility on";

    const int before = count();
    keys({QStringLiteral("key"), QStringLiteral("ctrl+n")});
    EXPECT_TRUE(waitUntil([&] { return count() == before + 1; }));

    click(where(QStringLiteral("where"), QStringLiteral("snippet-search-field")));
    keys({QStringLiteral("type"), QStringLiteral("regards")});
    EXPECT_FALSE(host->take(QStringLiteral("displayed 1 snippets")).isEmpty()) << "the search found the signature";
    screenshot(QStringLiteral("main-e2e-search"));
}

TEST_F(MainWindowEndToEndTest, ARowDraggedOntoAGroupIsMovedOnDisk)
{
    host->send("seed");
    const QString workId = host->take(QStringLiteral("seeded ")).section(u' ', 1).toUpper();
    ASSERT_FALSE(workId.isEmpty());
    const QPoint row = where(QStringLiteral("row"), QStringLiteral(";sig"));
    const QPoint group = where(QStringLiteral("group"), QStringLiteral("Work"));
    ASSERT_FALSE(row.isNull() || group.isNull());

    // Pressed, then moved in steps as a hand does: the first steps start the
    // drag, the last ones cross to the group.
    moveTo(row);
    mouse({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 8; ++step)
        moveTo(row + (group - row) * step / 8);
    // A drag sends its next position only once the target has answered the
    // last: after two more moves over the group its answer is known.
    for (const int nudge : {2, 4}) {
        host->discard(QStringLiteral("drag move"));
        moveTo(group + QPoint(nudge, 0));
        ASSERT_FALSE(host->take(QStringLiteral("drag move")).isEmpty()) << "the drag is over the sidebar";
    }
    screenshot(QStringLiteral("main-e2e-drag"));
    mouse({QStringLiteral("mouseup"), QStringLiteral("1")});

    const QString library = dataPath(QStringLiteral("snippets.json"));
    EXPECT_TRUE(waitUntil([&] { return groupOnDisk(library, QStringLiteral(";sig")) == workId; }))
        << "the signature is saved in the group; reports: " << host->reports().join(u" | ").toStdString();
}

} // namespace
