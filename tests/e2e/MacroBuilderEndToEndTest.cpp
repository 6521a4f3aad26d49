#include <QCoreApplication>
#include <QPoint>
#include <QUrl>

#include <iostream>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "HostProgram.h"
#include "OpenboxTest.h"

namespace {

// The guided macro builder opened from a content field's "Insert Macro..."
// button, on a desktop that openbox runs, driven by the pointer and the
// keyboard as a user would.
class MacroBuilderEndToEndTest : public OpenboxTestOn<>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        host = std::make_unique<HostProgram>(QStringLiteral(VERBATIX_MACRO_BUILDER_HOST), session.environment());
        ASSERT_FALSE(host->take(QStringLiteral("ready"), std::chrono::seconds(30)).isEmpty())
            << host->reports().join(u" | ").toStdString();
    }

    void TearDown() override
    {
        host.reset();
        OpenboxTestOn::TearDown();
    }

    QPoint where(const QString &name)
    {
        host->send(("where " + QUrl::toPercentEncoding(name)));
        const QStringList at = host->take(QStringLiteral("at ")).split(u' ');
        if (at.size() != 4) {
            ADD_FAILURE() << "no place for " << name.toStdString()
                          << "; reports: " << host->reports().join(u" | ").toStdString();
            return {};
        }
        return {at[2].toInt(), at[3].toInt()};
    }

    void xdotool(const QStringList &arguments) { run(QStringLiteral("xdotool"), arguments); }

    void click(const QPoint &point)
    {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
            QString::number(point.y())});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    void key(const QString &name)
    {
        xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), name});
    }
    void type(const QString &text)
    {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    }

    QString focused()
    {
        host->send("focus");
        return host->take(QStringLiteral("focus ")).section(u' ', 1);
    }

    // Whether the named control gets the focus. The host may answer before
    // keys sent earlier have reached it, so the answer is asked again.
    bool focusReaches(const QString &name)
    {
        return waitUntil([&] { return focused() == name; });
    }

    // Presses Tab until the named control has the focus, each press once
    // the host has seen the one before.
    bool tabTo(const QString &name)
    {
        for (int presses = 0; presses < 20; ++presses) {
            const QString before = focused();
            if (before == name)
                return true;
            key(QStringLiteral("Tab"));
            waitUntil([&] { return focused() != before; });
        }
        return false;
    }

    QString content()
    {
        host->send("content");
        return QUrl::fromPercentEncoding(host->take(QStringLiteral("content ")).section(u' ', 1).toLatin1());
    }

    // Opens the builder with the button and says how long it took to show;
    // returns once its first control has the keyboard.
    int openBuilder()
    {
        click(where(QStringLiteral("macro-builder-button")));
        const QString shown = host->take(QStringLiteral("shown "));
        EXPECT_FALSE(shown.isEmpty()) << "the builder opened";
        EXPECT_TRUE(focusReaches(QStringLiteral("macro-builder-kind-picker")));
        return shown.section(u' ', 1).toInt();
    }

    void screenshot(const QString &state)
    {
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/macro-builder-") + state
            + QStringLiteral(".png");
        host->send("screenshot " + QUrl::toPercentEncoding(path));
        EXPECT_FALSE(host->take(QStringLiteral("screenshot ")).isEmpty());
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    void putInState(const QString &state)
    {
        host->send(("state " + state).toUtf8());
        EXPECT_FALSE(host->take(QStringLiteral("state ")).isEmpty());
    }

    std::unique_ptr<HostProgram> host;
};

TEST_F(MacroBuilderEndToEndTest, BuildsADropdownByKeyboardAndInsertsItAtTheCaret)
{
    host->send("set Hello%20%21 6 6");
    ASSERT_FALSE(host->take(QStringLiteral("set")).isEmpty());
    const int milliseconds = openBuilder();
    std::cout << "click to builder shown with 10,000 snippets: " << milliseconds << " ms" << std::endl;

    key(QStringLiteral("Down")); // Text Input -> Select Dropdown
    ASSERT_TRUE(tabTo(QStringLiteral("macro-builder-add-option")));
    type(QStringLiteral("Urgent"));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(host->take(QStringLiteral("inserted "), std::chrono::milliseconds(500)).isEmpty())
        << "Return in the add field only adds the option";
    screenshot(QStringLiteral("option-added"));

    key(QStringLiteral("Tab"));
    EXPECT_TRUE(focusReaches(QStringLiteral("macro-builder-cancel-button")))
        << "the emptied field's Add button is passed over; focus: " << focused().toStdString();
    key(QStringLiteral("Return"));
    EXPECT_FALSE(host->take(QStringLiteral("inserted ")).isEmpty());
    EXPECT_FALSE(host->take(QStringLiteral("closed")).isEmpty());
    EXPECT_EQ(content(), "Hello {{select:Option 1,Option 2,Urgent}}!");
}

TEST_F(MacroBuilderEndToEndTest, AClickOutsideClosesTheBuilderAndChangesNothing)
{
    host->send("set Unchanged 9 9");
    ASSERT_FALSE(host->take(QStringLiteral("set")).isEmpty());
    openBuilder();
    type(QStringLiteral("x"));
    click(where(QStringLiteral("snippet-content-editor")) + QPoint(0, -60));
    EXPECT_FALSE(host->take(QStringLiteral("closed")).isEmpty());
    EXPECT_TRUE(host->take(QStringLiteral("cancelled"), std::chrono::milliseconds(300)).isEmpty());
    EXPECT_TRUE(host->take(QStringLiteral("inserted "), std::chrono::milliseconds(300)).isEmpty());
    EXPECT_EQ(content(), "Unchanged");
}

TEST_F(MacroBuilderEndToEndTest, ShowsEveryKindAndStateOnTheDesktop)
{
    host->send("set Dear%20team 0 9");
    ASSERT_FALSE(host->take(QStringLiteral("set")).isEmpty());
    openBuilder();
    for (const char *state : {"textInput", "selectDropdown", "optionalSection", "dateMath", "conditional", "aiPrompt",
             "utility", "offset", "custom-format", "pending-option", "braces-refused"}) {
        putInState(QString::fromLatin1(state));
        screenshot(QString::fromLatin1(state));
    }
    putInState(QStringLiteral("optionalSection"));
    screenshot(QStringLiteral("wraps-selection"));

    key(QStringLiteral("Escape"));
    EXPECT_FALSE(host->take(QStringLiteral("cancelled")).isEmpty());
    EXPECT_FALSE(host->take(QStringLiteral("closed")).isEmpty());
    EXPECT_EQ(content(), "Dear team");
}

} // namespace
