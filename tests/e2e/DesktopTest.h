#pragma once

#include "testsupport/DesktopSession.h"
#include "testsupport/MissingPackage.h"
#include "testsupport/VisibleWindows.h"

#include <gtest/gtest.h>

// A test on the program's own desktop; skipped where no X server is
// installed, failed where one is but does not start.
// Base is the fixture it extends (IsolatedDataTest for a data folder).
template <typename Base = ::testing::Test> class DesktopTestOn : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (!session.skipReason().isEmpty())
            SKIP_FOR_MISSING_PACKAGE() << session.skipReason().toStdString();
        ASSERT_TRUE(session.displayFailure().isEmpty()) << session.displayFailure().toStdString();
        ASSERT_TRUE(session.busFailure().isEmpty()) << session.busFailure().toStdString();
    }

    // Runs a desktop tool and fails the test when it fails.
    void run(const QString &program, const QStringList &arguments)
    {
        const QString failure = session.run(program, arguments);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    // Runs xdotool's window `command` (windowactivate, windowfocus) on the
    // first visible window whose class matches `pattern` once one shows, and
    // waits until it has taken effect; gives the window, 0 when none showed.
    unsigned long onWindowOfClass(const QString &pattern, const QString &command)
    {
        const unsigned long window = waitForVisibleWindow(WindowTrait::Class, pattern);
        EXPECT_NE(window, 0UL) << "no window of the class " << pattern.toStdString();
        if (window)
            run(QStringLiteral("xdotool"), {command, QStringLiteral("--sync"), QString::number(window)});
        return window;
    }

    // The session's accessibility switch, as Verbatix turns it on at the
    // first launch. A Qt program started while it is on joins the
    // accessibility bus, so its focus can be read.
    void setAccessibility(bool on)
    {
        run(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
                QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
                on ? QStringLiteral("variant:boolean:true") : QStringLiteral("variant:boolean:false")});
    }

    DesktopSession &session = DesktopSession::shared();
};

using DesktopTest = DesktopTestOn<>;
