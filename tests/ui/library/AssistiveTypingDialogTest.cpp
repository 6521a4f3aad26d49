#include "ui/library/AccessibilitySettings.h"

#include "expansion/AccessibilityService.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "testsupport/QtPrinters.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Requirement = AccessibilityProvider::Requirement;

QStringList shownRequirements(const QWidget &dialog)
{
    QStringList names;
    for (const QWidget *row : dialog.findChildren<QWidget *>(Qt::FindChildrenRecursively))
        if (row->objectName().startsWith(QStringLiteral("missing-")))
            names << row->objectName();
    return names;
}

TEST(AssistiveTypingDialogTest, ListsWhatIsMissingLiveAndTurnsTheDesktopsAccessibilityOn)
{
    FakeAccessibilityProvider provider;
    provider.missing = {Requirement::DisplayExtensions, Requirement::SessionAccessibility};
    AccessibilityService service(provider, std::chrono::hours(1));
    QWidget window;
    window.show();

    QDialog *dialog = AccessibilitySettings::open(service, &window);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(shownRequirements(*dialog),
        (QStringList {QStringLiteral("missing-display-extensions"), QStringLiteral("missing-session-accessibility")}));
    QCoreApplication::processEvents();
    dialog->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/assistive-typing.png"));

    auto *turnOn = dialog->findChild<QPushButton *>(QStringLiteral("turn-on-accessibility"));
    ASSERT_TRUE(turnOn);
    turnOn->click();
    EXPECT_EQ(provider.trustRequestCount, 1);

    // The desktop answers: accessibility is on, only the bus is missing now.
    provider.missing = {Requirement::AccessibilityBus};
    provider.setTrustedAndNotify(true);
    EXPECT_EQ(shownRequirements(*dialog), QStringList {QStringLiteral("missing-accessibility-bus")});
    EXPECT_FALSE(dialog->findChild<QPushButton *>(QStringLiteral("turn-on-accessibility")));

    provider.missing = {};
    emit provider.trustMayHaveChanged();
    EXPECT_TRUE(shownRequirements(*dialog).isEmpty());
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("assistive-typing-ready")));

    dialog->findChild<QPushButton *>(QStringLiteral("done"))->click();
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
