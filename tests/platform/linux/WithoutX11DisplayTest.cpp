#include "platform/linux/AtspiAccessibilityProvider.h"
#include "platform/linux/X11InputRecording.h"
#include "platform/linux/X11Workspace.h"

#include <gtest/gtest.h>

namespace {

// A Wayland session, or none: no X display to reach.
class WithoutX11DisplayTest : public ::testing::Test
{
protected:
    WithoutX11DisplayTest()
        : m_display(qgetenv("DISPLAY"))
    {
        qunsetenv("DISPLAY");
    }
    ~WithoutX11DisplayTest() override
    {
        if (!m_display.isEmpty())
            qputenv("DISPLAY", m_display);
    }

private:
    QByteArray m_display;
};

TEST_F(WithoutX11DisplayTest, NothingIsTrustedNorWatched)
{
    AtspiAccessibilityProvider provider;
    EXPECT_FALSE(provider.isTrusted());
    EXPECT_FALSE(provider.focusedElement());
    EXPECT_EQ(X11InputRecording::create(), nullptr);
    EXPECT_EQ(X11Workspace::create(), nullptr);
}

} // namespace
