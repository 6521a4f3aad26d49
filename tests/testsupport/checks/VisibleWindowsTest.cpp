#include "testsupport/VisibleWindows.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/MissingPackage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

// The process the steady windows claim to belong to; no process is asked.
constexpr unsigned long claimedProcessId = 424242;

// A window of its own connection under `parent`, with a title.
Window namedWindow(Display *display, Window parent, const char *title)
{
    const Window window = XCreateSimpleWindow(display, parent, 0, 0, 40, 40, 0, 0, 0);
    XStoreName(display, window, title);
    return window;
}

// A window with every trait a search compares: "Steady", of the class
// "SteadyClass", claiming claimedProcessId.
Window steadyWindow(Display *display)
{
    const Window window = namedWindow(display, DefaultRootWindow(display), "Steady");
    char name[] = "steady";
    char windowClass[] = "SteadyClass";
    XClassHint hint {name, windowClass};
    XSetClassHint(display, window, &hint);
    const unsigned long processId = claimedProcessId;
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char *>(&processId), 1);
    return window;
}

// Other programs' windows coming and going while it lives, nested so that a
// walk goes down into windows about to go.
class WindowChurn
{
public:
    WindowChurn()
        : m_thread([this] { churn(); })
    { }
    ~WindowChurn()
    {
        m_done = true;
        m_thread.join();
    }
    WindowChurn(const WindowChurn &) = delete;
    WindowChurn &operator=(const WindowChurn &) = delete;

private:
    void churn()
    {
        const X11Display own = openX11Display();
        while (!m_done) {
            const Window outer = namedWindow(own.get(), DefaultRootWindow(own.get()), "Passing");
            XMapWindow(own.get(), outer);
            for (int child = 0; child < 8; ++child)
                XMapWindow(own.get(), namedWindow(own.get(), outer, "Passing child"));
            XFlush(own.get());
            XDestroyWindow(own.get(), outer);
            XFlush(own.get());
        }
        XSync(own.get(), False);
    }

    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

// A steady window and its unmapped namesake on a desktop of the tests' own.
class VisibleWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const DesktopSession &session = DesktopSession::shared();
        if (!session.skipReason().isEmpty())
            SKIP_FOR_MISSING_PACKAGE() << session.skipReason().toStdString();
        ASSERT_TRUE(session.displayFailure().isEmpty()) << session.displayFailure().toStdString();
        display = openX11Display();
        ASSERT_TRUE(display);
        steady = steadyWindow(display.get());
        XMapWindow(display.get(), steady);
        steadyWindow(display.get());
        XSync(display.get(), False);
    }

    X11Display display;
    Window steady = None;
};

struct TraitCase
{
    const char *name;
    WindowTrait trait;
    QString pattern;
};

void PrintTo(const TraitCase &traitCase, std::ostream *out)
{
    *out << traitCase.name;
}

class VisibleWindowsByTraitTest : public VisibleWindowsTest, public ::testing::WithParamInterface<TraitCase>
{ };

// A search that meets a window destroyed under it still finds the windows
// that stay, and not those that are not viewable.
TEST_P(VisibleWindowsByTraitTest, TheWindowsThatStayAreFoundWhileOthersComeAndGo)
{
    int found = 0;
    const int searches = 200;
    {
        const WindowChurn churn;
        for (int search = 0; search < searches; ++search)
            found += visibleWindows(GetParam().trait, GetParam().pattern) == QList<unsigned long> {steady};
    }
    EXPECT_EQ(found, searches) << "the steady window, and not its unmapped namesake";
}

INSTANTIATE_TEST_SUITE_P(Traits, VisibleWindowsByTraitTest,
    ::testing::Values(TraitCase {"Name", WindowTrait::Name, QStringLiteral("^steady$")},
        TraitCase {"Class", WindowTrait::Class, QStringLiteral("^steadyclass$")},
        TraitCase {"ProcessId", WindowTrait::ProcessId, QStringLiteral("^%1$").arg(claimedProcessId)}),
    [](const ::testing::TestParamInfo<TraitCase> &info) { return std::string(info.param.name); });

std::atomic<int> errorsSeenElsewhere = 0;

int countError(Display *, XErrorEvent *)
{
    ++errorsSeenElsewhere;
    return 0;
}

// Xlib's error handler is the whole process's: searches on two threads at
// once leave the handler that was there before none of their walks' errors,
// and put it back once both have ended.
TEST_F(VisibleWindowsTest, SearchesAtOnceLeaveTheHandlerBeforeThemNoErrorAndPutItBack)
{
    const XErrorHandler before = XSetErrorHandler(countError);
    errorsSeenElsewhere = 0;
    std::atomic<int> found = 0;
    const int searches = 100;
    {
        const WindowChurn churn;
        const auto search = [&] {
            for (int index = 0; index < searches; ++index)
                found += visibleWindows(WindowTrait::Name, QStringLiteral("^steady$")) == QList<unsigned long> {steady};
        };
        std::thread other(search);
        search();
        other.join();
    }
    const XErrorHandler after = XSetErrorHandler(before);
    EXPECT_EQ(after, &countError);
    EXPECT_EQ(errorsSeenElsewhere.load(), 0);
    EXPECT_EQ(found.load(), 2 * searches);
}

} // namespace
