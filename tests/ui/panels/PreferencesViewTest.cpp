#include "PreferencesViewFixture.h"

#include "model/ModifierFlags.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TimersDue.h"
#include "ui/panels/AdvancedTab.h"
#include "ui/panels/GeneralTab.h"
#include "ui/panels/GlobalShortcutRecorderView.h"
#include "ui/panels/SyncTab.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using PreferencesViewTest = PreferencesViewFixture;

QString accessibleValue(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Value);
}

// The desktop's font scaled while it lives.
class ScaledFont
{
public:
    explicit ScaledFont(qreal factor)
    {
        QFont font = m_desktopFont;
        font.setPointSizeF(font.pointSizeF() * factor);
        QApplication::setFont(font);
    }
    ~ScaledFont() { QApplication::setFont(m_desktopFont); }

private:
    const QFont m_desktopFont = QApplication::font();
};

QStringList tabTitles(QTabWidget &tabs)
{
    QStringList titles;
    for (int index = 0; index < tabs.count(); ++index)
        titles << tabs.tabText(index);
    return titles;
}

TEST_F(PreferencesViewTest, AWindowOfTabsWithUpdatesOnlyWhereThereIsAnUpdateSource)
{
    openWindow();
    EXPECT_GE(view->width(), 500);
    EXPECT_GE(view->height(), 380);
    EXPECT_EQ(tabTitles(view->tabs()),
        QStringList({u"General"_qs, u"Expansion"_qs, u"Sync"_qs, u"Updates"_qs, u"Advanced"_qs}));
    savePicture(*view, u"general"_qs);

    view.reset();
    updater.hasSource = false;
    openWindow();
    EXPECT_EQ(tabTitles(view->tabs()), QStringList({u"General"_qs, u"Expansion"_qs, u"Sync"_qs, u"Advanced"_qs}));
}

// At a larger desktop font the window grows: every tab shows whole, down
// to its last control, without scrolling.
TEST_F(PreferencesViewTest, EveryTabShowsWholeAtALargerFont)
{
    const ScaledFont larger(1.25);
    openWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    for (int tab = 0; tab < view->tabs().count(); ++tab) {
        view->tabs().setCurrentIndex(tab);
        auto *form = view->tabs().currentWidget()->findChild<QScrollArea *>();
        if (!form)
            continue;
        // Laid out: the form fills its viewport.
        ASSERT_TRUE(waitUntil([&] {
            return form->widget()->width() == form->viewport()->width()
                && form->widget()->height() >= form->viewport()->height();
        }));
        EXPECT_EQ(form->verticalScrollBar()->maximum(), 0) << view->tabs().tabText(tab).toStdString();
        savePicture(*view, u"larger-font-"_qs + view->tabs().tabText(tab).toLower());
    }
    auto *reset = find<QPushButton>("reset-all-settings");
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->visibleRegion().boundingRect(), reset->rect()) << "the last control shows whole";
}

TEST_F(PreferencesViewTest, TheVisibilitySwitchesNeverHideBothAndSayOnOrOff)
{
    openWindow();
    auto *menuBar = find<QCheckBox>("show-in-menu-bar-toggle");
    auto *dock = find<QCheckBox>("show-in-dock-toggle");
    EXPECT_EQ(menuBar->text(), u"Show in System Tray"_qs);
    EXPECT_EQ(dock->text(), u"Allow Hiding the Tray Icon"_qs);
    menuBar->click();
    EXPECT_TRUE(menuBar->isChecked()) << "while hiding is not allowed the tray item stays";
    EXPECT_TRUE(settings->settings().showInMenuBar);
    EXPECT_EQ(accessibleValue(menuBar), u"On"_qs);

    dock->click();
    menuBar->click();
    EXPECT_EQ(accessibleValue(menuBar), u"Off"_qs);
    dock->click();
    EXPECT_TRUE(menuBar->isChecked()) << "forbidding hiding brings the tray item back";
    EXPECT_FALSE(dock->isChecked());
}

TEST_F(PreferencesViewTest, AFailedLoginItemChangeShowsWhyAndTheSwitchKeepsTheRealState)
{
    openWindow();
    loginItem.failure = u"the autostart folder is read-only"_qs;
    auto *launch = find<QCheckBox>("launch-at-login-toggle");
    launch->click();
    EXPECT_FALSE(launch->isChecked());
    EXPECT_FALSE(settings->settings().launchAtLogin);
    auto *failure = find<QLabel>("launch-at-login-failure");
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->text(), u"Failed to update launch at login: the autostart folder is read-only"_qs);
}

TEST_F(PreferencesViewTest, APickerChangesOnlyItsFieldAndAChangeElsewhereShowsAtOnce)
{
    openWindow();
    const AppSettings before = settings->settings();
    auto *sound = find<QComboBox>("expansion-sound-picker");
    sound->setCurrentIndex(sound->findText(u"Typewriter"_qs));
    AppSettings expected = before;
    expected.expansionSound = ExpansionSound::Typewriter;
    EXPECT_EQ(settings->settings(), expected);

    AppSettings restored = expected;
    restored.notificationStyle = NotificationStyle::Popup;
    restored.smartCaseEnabled = true;
    settings->replaceSettings(restored);
    EXPECT_EQ(find<QComboBox>("notification-style-picker")->currentText(), u"Popup"_qs);
    EXPECT_TRUE(find<QCheckBox>("smart-case-toggle")->isChecked());
}

TEST_F(PreferencesViewTest, ChoosingAnotherTabEndsARecordingAndARefusalStays)
{
    openWindow();
    auto *recorder = find<QAbstractButton>("global-search-shortcut-recorder");
    recorder->click();
    EXPECT_EQ(registry.activeRecorders(), 1);
    EXPECT_EQ(recorder->text(), u"Type shortcut\u2026"_qs);
    EXPECT_EQ(accessibleValue(recorder), u"Recording, press a key combination"_qs);
    savePicture(*view, u"recording"_qs);

    showTab(u"Advanced"_qs);
    EXPECT_EQ(registry.activeRecorders(), 0);
    showTab(u"General"_qs);
    EXPECT_EQ(recorder->text(), u"Super+Shift+T"_qs);

    recorder->click();
    KeyEvent superK;
    superK.keyCode = 40;
    superK.modifiers = KeyModifier::Command;
    view->findChild<GlobalShortcutRecorderView *>()->model().handleKeyDown(superK);
    EXPECT_EQ(registry.activeRecorders(), 0);
    EXPECT_TRUE(find("global-search-shortcut-warning")->isVisible());
    savePicture(*view, u"rejection"_qs);
}

TEST_F(PreferencesViewTest, TheExpansionTabFollowsTheGrantWhileOpen)
{
    openWindow();
    showTab(u"Expansion"_qs);
    EXPECT_TRUE(find("clipboard-mode")->isVisible());
    EXPECT_FALSE(find("expansion-security")->isVisible());
    find<QAbstractButton>("assistive-typing-turn-on")->click();
    EXPECT_EQ(provider.trustRequestCount, 1);
    EXPECT_TRUE(find("assistive-typing-off")->isVisible()) << "asking changes nothing by itself";
    find<QAbstractButton>("accessibility-setup")->click();
    EXPECT_EQ(setupsOpened, 1);
    savePicture(*view, u"expansion-clipboard-mode"_qs);

    provider.setTrustedAndNotify(true);
    ASSERT_TRUE(waitUntil([this] { return accessibility->isAccessibilityEnabled(); }));
    EXPECT_TRUE(find("assistive-typing-on")->isVisible());
    EXPECT_FALSE(find("clipboard-mode")->isVisible());
    EXPECT_TRUE(find("expansion-security")->isVisible());
    auto *caption = find("smart-case-caption");
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(caption)->state().invisible);
    EXPECT_EQ(accessibleValue(find("smart-case-toggle")), u"Off"_qs);
    savePicture(*view, u"expansion-granted"_qs);
}

TEST_F(PreferencesViewTest, TheStoredOnDeviceDefaultIsShownAsTheLocalServerItUses)
{
    openWindow();
    showTab(u"Advanced"_qs);
    auto *provider = find<QComboBox>("ai-provider-picker");
    QStringList offered;
    for (int index = 0; index < provider->count(); ++index)
        offered << provider->itemText(index);
    EXPECT_EQ(offered, (QStringList {u"Local Ollama Only"_qs, u"Disabled"_qs}));
    EXPECT_EQ(settings->settings().aiProvider, AIProvider::AppleIntelligenceWithOllamaFallback);
    EXPECT_EQ(provider->currentText(), u"Local Ollama Only"_qs);
    EXPECT_TRUE(find("ollama-fields")->isVisible());
}

// Every text of every tab speaks of what the program does on Linux: no Dock,
// no system model, no other platform's services.
TEST_F(PreferencesViewTest, NoTabNamesAnotherPlatformsParts)
{
    openWindow();
    const QStringList foreign {u"Dock"_qs, u"On-Device"_qs, u"100%"_qs, u"Apple"_qs, u"macOS"_qs, u"iCloud"_qs,
        u"Keychain"_qs, u"Finder"_qs, u"System Settings"_qs, u"System Preferences"_qs};
    QStringList texts;
    for (const QLabel *label : view->findChildren<QLabel *>())
        texts << label->text();
    for (const QAbstractButton *button : view->findChildren<QAbstractButton *>())
        texts << button->text();
    for (const QGroupBox *section : view->findChildren<QGroupBox *>())
        texts << section->title();
    for (const QComboBox *picker : view->findChildren<QComboBox *>()) {
        for (int index = 0; index < picker->count(); ++index)
            texts << picker->itemText(index);
    }
    for (int tab = 0; tab < view->tabs().count(); ++tab)
        texts << view->tabs().tabText(tab);
    for (const QString &text : texts) {
        for (const QString &word : foreign)
            EXPECT_FALSE(text.contains(word)) << text.toStdString();
    }
    EXPECT_TRUE(texts.contains(u"Local Model Server AI ({{ai:...}})"_qs));
}

TEST_F(PreferencesViewTest, TypingAnOllamaModelStoresEveryKeystrokeAndWritesOnce)
{
    openWindow();
    showTab(u"Advanced"_qs);
    auto *provider = find<QComboBox>("ai-provider-picker");
    provider->setCurrentIndex(provider->findText(u"Disabled"_qs));
    EXPECT_FALSE(find("ollama-fields")->isVisible());
    provider->setCurrentIndex(provider->findText(u"Local Ollama Only"_qs));
    ASSERT_TRUE(find("ollama-fields")->isVisible());
    ASSERT_TRUE(waitUntil([this] { return files.settingsWrites == 1; }));

    auto *model = find<QLineEdit>("ollama-model-field");
    model->clear();
    QTest::keyClicks(model, u"qwen3"_qs);
    EXPECT_EQ(settings->settings().ollamaModel, u"qwen3"_qs);
    savePicture(*view, u"advanced-ollama"_qs);
    ASSERT_TRUE(waitUntil([this] { return files.settingsWrites == 2; }));
    waitPastTimersDue(saveDelay);
    settings->waitForFileWork();
    EXPECT_EQ(files.settingsWrites, 2) << "one write after the last keystroke";
    EXPECT_TRUE(readFile(dataPath(u"settings.json"_qs)).contains("\"ollamaModel\": \"qwen3\""));
}

TEST_F(PreferencesViewTest, ResetPutsEveryFieldBackOnlyAfterConfirmation)
{
    openWindow();
    showTab(u"Advanced"_qs);
    AppSettings changed;
    changed.launchAtLogin = true;
    changed.showInMenuBar = false;
    changed.showInDock = true;
    changed.globalSearchShortcut = {u"y"_qs, ModifierFlags::Command | ModifierFlags::Option};
    changed.expansionSound = ExpansionSound::Pop;
    changed.notificationStyle = NotificationStyle::None;
    changed.defaultTriggerMode = TriggerMode::Manual;
    changed.defaultCaseSensitivity = CaseSensitivity::Sensitive;
    changed.expandInPasswordFields = true;
    changed.syncEnabled = true;
    changed.debugLoggingEnabled = true;
    changed.allowSystemWritingTools = true;
    changed.aiProvider = AIProvider::Ollama;
    changed.ollamaEndpoint = u"http://localhost:1"_qs;
    changed.ollamaModel = u"qwen3"_qs;
    changed.smartCaseEnabled = true;
    changed.delayAmbiguousExpansions = true;
    changed.allowURLSchemeExpansion = true;
    settings->setSettings(changed);
    loginItem.enabled = true;

    auto *advanced = view->findChild<AdvancedTab *>();
    find<QAbstractButton>("reset-all-settings")->click();
    ASSERT_TRUE(advanced->resetConfirmation());
    savePicture(*advanced->resetConfirmation(), u"advanced-reset"_qs);
    advanced->resetConfirmation()->findChild<QAbstractButton *>(u"reset-settings-cancel"_qs)->click();
    EXPECT_EQ(settings->settings(), changed);

    find<QAbstractButton>("reset-all-settings")->click();
    advanced->resetConfirmation()->findChild<QAbstractButton *>(u"reset-settings-reset"_qs)->click();
    // The file as stored, under the stored key "iCloudSyncEnabled".
    const Json expected = Json::parse(R"({"launchAtLogin": false, "showInMenuBar": true, "showInDock": false,
        "globalSearchShortcut": {"key": "t", "modifiers": 1179648}, "expansionSound": "none",
        "notificationStyle": "subtle", "defaultTriggerMode": "delimiter", "defaultCaseSensitivity": "auto",
        "expandInPasswordFields": false, "iCloudSyncEnabled": false, "debugLoggingEnabled": false,
        "allowSystemWritingTools": false, "aiProvider": "appleIntelligenceWithOllamaFallback",
        "ollamaEndpoint": "http://127.0.0.1:11434", "ollamaModel": "llama3.2", "smartCaseEnabled": false,
        "delayAmbiguousExpansions": false, "allowURLSchemeExpansion": false})");
    EXPECT_EQ(Json(settings->settings()), expected);
    EXPECT_FALSE(loginItem.enabled) << "the login item follows the reset";
}

TEST_F(PreferencesViewTest, TheUpdateSwitchesWriteThroughAndReopeningShowsTheUpdatersValues)
{
    updater.checksAutomatically = true;
    openWindow();
    showTab(u"Updates"_qs);
    auto *checks = find<QCheckBox>("updates-check-automatically");
    EXPECT_TRUE(checks->isChecked());
    savePicture(*view, u"updates"_qs);
    checks->click();
    EXPECT_FALSE(updater.checksAutomatically);
    updater.checksAutomatically = true;
    view->hide();
    view->show();
    EXPECT_TRUE(checks->isChecked());
}

} // namespace

namespace {

// Escape closes the window wherever the focus is, as its close button does;
// what was already saved stays.
TEST_F(PreferencesViewTest, EscapeClosesTheWindowFromAnyControl)
{
    const struct
    {
        QString tab;
        const char *focused;
    } cases[] = {
        {u"General"_qs, "expansion-sound-picker"},
        {u"Expansion"_qs, "smart-case-toggle"},
        {u"Advanced"_qs, "ollama-model-field"},
    };
    for (const auto &step : cases) {
        openWindow();
        showTab(step.tab);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QWidget *control = find(step.focused);
        ASSERT_TRUE(control) << step.focused;
        if (auto *field = qobject_cast<QLineEdit *>(control))
            QTest::keyClicks(field, u"x"_qs);
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_FALSE(view->isVisible()) << step.focused;
    }
    EXPECT_TRUE(settings->settings().ollamaModel.endsWith(u'x'));
}

} // namespace
