#include "app/LifecycleCoordinator.h"

#include "platform/fake/FakeActivationPolicy.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/TestTimeScale.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<QWidget> window(const QString &name, const QString &title, Qt::WindowFlags flags = Qt::Window)
{
    auto widget = std::make_unique<QWidget>(nullptr, flags);
    widget->setObjectName(name);
    widget->setWindowTitle(title);
    widget->resize(200, 100);
    return widget;
}

TEST(ActivationPolicyTest, RegularWhileShownInTheDockOrAMainWindowIsVisible)
{
    FakeActivationPolicy policy;
    AppSettings settings;
    settings.showInDock = false;
    const auto panel = window(QStringLiteral("panel"), QString(), Qt::Tool);
    panel->show();
    LifecycleCoordinator::updateActivationPolicy(settings, policy);
    EXPECT_TRUE(policy.calls.isEmpty()) << "a panel is no main window";

    const auto main = window(QStringLiteral("main"), QStringLiteral("Verbatix"));
    main->show();
    LifecycleCoordinator::updateActivationPolicy(settings, policy);
    LifecycleCoordinator::updateActivationPolicy(settings, policy);
    EXPECT_EQ(policy.calls, QStringList({QStringLiteral("regular"), QStringLiteral("activate")}));

    main->hide();
    LifecycleCoordinator::updateActivationPolicy(settings, policy);
    settings.showInDock = true;
    LifecycleCoordinator::updateActivationPolicy(settings, policy);
    EXPECT_EQ(policy.calls.mid(2),
        QStringList({QStringLiteral("accessory"), QStringLiteral("regular"), QStringLiteral("activate")}));
}

TEST(ShowMainWindowTest, BringsTheFirstMainOrVerbatixWindowForward)
{
    EXPECT_TRUE(LifecycleCoordinator::showMainWindow(true));
    const auto other = window(QStringLiteral("other"), QStringLiteral("Other"));
    EXPECT_TRUE(LifecycleCoordinator::showMainWindow(false)) << "no window matches: the caller opens one";

    const auto main = window(QStringLiteral("main"), QStringLiteral("Verbatix"));
    EXPECT_FALSE(LifecycleCoordinator::showMainWindow(false));
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(other->isVisible());
}

// The helper waits for the old process to end and then starts the
// executable, whose path reaches it unchanged however it is spelled.
TEST(RelaunchTest, TheHelperStartsTheExecutableOnceTheProcessHasEnded)
{
    QTemporaryDir folder;
    const QString marker = folder.filePath(QStringLiteral("started"));
    const QString executable = folder.filePath(QStringLiteral("It's a \"new\" $(copy); Verbatix"));
    QFile script(executable);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess running;
    running.start(QStringLiteral("cat"), {});
    ASSERT_TRUE(running.waitForStarted());
    QProcess helper;
    helper.start(QStringLiteral("/bin/sh"), LifecycleCoordinator::relaunchArguments(running.processId(), executable));
    ASSERT_TRUE(helper.waitForStarted());
    EXPECT_FALSE(helper.waitForFinished(300)) << "the helper waits while the process runs";
    EXPECT_FALSE(QFile::exists(marker));

    running.closeWriteChannel();
    ASSERT_TRUE(running.waitForFinished());
    ASSERT_TRUE(helper.waitForFinished(scaledCeilingMs(10000)));
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(marker));
}

} // namespace
