#include "PreferencesViewFixture.h"

#include "testsupport/QtPrinters.h"
#include "testsupport/TimersDue.h"
#include "testsupport/WheelTurn.h"
#include "ui/library/WheelPolicy.h"

#include <QComboBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The preferences as the application runs them: with the wheel policy on.
class PreferencesWheelTest : public PreferencesViewFixture
{
protected:
    void SetUp() override
    {
        PreferencesViewFixture::SetUp();
        m_wheelPolicy = WheelPolicy::keepWheelForFocusedControls();
    }

    void TearDown() override
    {
        PreferencesViewFixture::TearDown();
        m_wheelPolicy.reset();
    }

private:
    std::unique_ptr<QObject> m_wheelPolicy;
};

TEST_F(PreferencesWheelTest, TheWheelOverAnUnfocusedPickerChangesAndSavesNothing)
{
    openWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    const AppSettings before = settings->settings();
    const int writes = files.settingsWrites;
    QStringList covered;
    QTabWidget &tabs = view->tabs();
    for (int tab = 0; tab < tabs.count(); ++tab) {
        tabs.setCurrentIndex(tab);
        QCoreApplication::processEvents();
        for (QWidget *control : tabs.widget(tab)->findChildren<QWidget *>()) {
            if (!WheelPolicy::isValueControl(control) || !control->isVisible())
                continue;
            covered << control->objectName();
            auto *picker = qobject_cast<QComboBox *>(control);
            ASSERT_TRUE(picker) << control->objectName().toStdString();
            const int shown = picker->currentIndex();
            for (const bool away : {false, false, true, true, true}) {
                turnWheel(*control, away);
                EXPECT_EQ(picker->currentIndex(), shown) << control->objectName().toStdString();
                EXPECT_FALSE(control->hasFocus()) << control->objectName().toStdString();
            }
        }
        savePicture(*view, u"wheel-"_qs + tabs.tabText(tab));
    }
    covered.sort();
    EXPECT_EQ(covered,
        QStringList({u"ai-provider-picker"_qs, u"default-case-sensitivity-picker"_qs, u"default-trigger-mode-picker"_qs,
            u"expansion-sound-picker"_qs, u"notification-style-picker"_qs}));
    EXPECT_EQ(settings->settings(), before);
    waitPastTimersDue(saveDelay);
    EXPECT_EQ(files.settingsWrites, writes) << "nothing was saved";
}

} // namespace
