#pragma once

#include "testsupport/DesktopSession.h"

#include <gtest/gtest.h>

// A test on the program's own desktop; skipped where no X server can start.
// Base is the fixture it extends (IsolatedDataTest for a data folder).
template <typename Base = ::testing::Test> class DesktopTestOn : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (!session.displayFailure().isEmpty())
            GTEST_SKIP() << "no X server can run here: " << session.displayFailure().toStdString();
        ASSERT_TRUE(session.busFailure().isEmpty()) << session.busFailure().toStdString();
    }

    // Runs a desktop tool and fails the test when it fails.
    void run(const QString &program, const QStringList &arguments)
    {
        const QString failure = session.run(program, arguments);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    DesktopSession &session = DesktopSession::shared();
};

using DesktopTest = DesktopTestOn<>;
