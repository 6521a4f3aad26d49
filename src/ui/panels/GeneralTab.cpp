#include "ui/panels/GeneralTab.h"

#include "storage/SettingsStore.h"
#include "ui/library/ShortcutRecording.h"
#include "ui/library/Theme.h"
#include "ui/panels/GlobalShortcutRecorderView.h"
#include "ui/panels/PreferenceControls.h"
#include "ui/panels/PreferenceWrites.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

GeneralTab::GeneralTab(Collaborators collaborators, std::unique_ptr<ShortcutRecording> recording, QWidget *parent)
    : QWidget(parent)
    , m_collaborators(std::move(collaborators))
{
    SettingsStore &settings = m_collaborators.settings;
    auto *form = new PreferenceForm(QStringLiteral("general-tab"));

    QVBoxLayout *startup = form->addSection(QString(), QStringLiteral("general-startup"));
    m_launchAtLogin = new PreferenceSwitch(tr("Launch at Login"), QStringLiteral("launch-at-login-toggle"));
    m_launchAtLoginFailure = new QLabel;
    m_launchAtLoginFailure->setObjectName(QStringLiteral("launch-at-login-failure"));
    m_launchAtLoginFailure->setWordWrap(true);
    m_launchAtLoginFailure->setFont(Theme::Font::appCaption());
    Theme::useTextColor(m_launchAtLoginFailure, QPalette::WindowText, Theme::Color::appWarning());
    m_launchAtLoginFailure->hide();
    // The tray icon is what stands for a menu-bar item on Linux desktops.
    m_showInMenuBar = new PreferenceSwitch(tr("Show in System Tray"), QStringLiteral("show-in-menu-bar-toggle"));
    m_showInMenuBar->setReportsOnOff(true);
    // Linux desktops have no Dock: the stored switch only decides whether
    // turning the tray icon off may leave no icon at all.
    m_showInDock = new PreferenceSwitch(tr("Allow Hiding the Tray Icon"), QStringLiteral("show-in-dock-toggle"));
    m_showInDock->setReportsOnOff(true);
    startup->addWidget(m_launchAtLogin);
    startup->addWidget(m_launchAtLoginFailure);
    startup->addWidget(m_showInMenuBar);
    startup->addWidget(m_showInDock);

    QVBoxLayout *shortcut = form->addSection(tr("Keyboard Shortcut"), QStringLiteral("general-keyboard-shortcut"));
    m_recorder = new GlobalShortcutRecorderView(
        {settings, m_collaborators.snippets, m_collaborators.characterForKeyCode, m_collaborators.shortcutGrab},
        std::move(recording));
    auto *shortcutRow = new QHBoxLayout;
    auto *shortcutLabel = new QLabel(tr("Global Search Shortcut"));
    shortcutRow->addWidget(shortcutLabel, 0, Qt::AlignTop);
    shortcutRow->addWidget(m_recorder, 1);
    shortcut->addLayout(shortcutRow);
    shortcut->addWidget(new PreferenceCaption(tr("Opens Quick Search from any app. Use at least two modifier keys so "
                                                 "it doesn't replace another app's shortcut."),
        QStringLiteral("global-search-shortcut-caption")));

    QVBoxLayout *feedback = form->addSection(tr("Feedback"), QStringLiteral("general-feedback"));
    m_sound = PreferencePicker::make<ExpansionSound>(QStringLiteral("expansion-sound-picker"),
        {{QStringLiteral("None"), ExpansionSound::None}, {QStringLiteral("Click"), ExpansionSound::Click},
            {QStringLiteral("Pop"), ExpansionSound::Pop}, {QStringLiteral("Typewriter"), ExpansionSound::Typewriter}});
    m_notificationStyle = PreferencePicker::make<NotificationStyle>(QStringLiteral("notification-style-picker"),
        {{QStringLiteral("None"), NotificationStyle::None}, {QStringLiteral("Subtle"), NotificationStyle::Subtle},
            {QStringLiteral("Popup"), NotificationStyle::Popup}});
    PreferenceForm::addPickerRow(feedback, tr("Expansion Sound"), m_sound);
    PreferenceForm::addPickerRow(feedback, tr("Notification Style"), m_notificationStyle);
    form->finish(this);

    connect(m_launchAtLogin, &QCheckBox::toggled, this, [this](bool on) {
        const std::optional<QString> failure
            = PreferenceWrites::setLaunchAtLogin(m_collaborators.settings, m_collaborators.loginItem, on);
        m_launchAtLoginFailure->setText(failure.value_or(QString()));
        m_launchAtLoginFailure->setVisible(failure.has_value());
        refresh();
    });
    // A switch the visibility rule kept on must show so, even though the
    // record did not change.
    connect(m_showInMenuBar, &QCheckBox::toggled, this, [this, &settings](bool on) {
        PreferenceWrites::setSwitch(settings, &AppSettings::showInMenuBar, on);
        refresh();
    });
    connect(m_showInDock, &QCheckBox::toggled, this, [this, &settings](bool on) {
        PreferenceWrites::setSwitch(settings, &AppSettings::showInDock, on);
        refresh();
    });
    connect(m_sound, &QComboBox::currentIndexChanged, this, [this, &settings](int index) {
        PreferenceWrites::setField(
            settings, &AppSettings::expansionSound, PreferencePicker::valueAt<ExpansionSound>(m_sound, index));
    });
    connect(m_notificationStyle, &QComboBox::currentIndexChanged, this, [this, &settings](int index) {
        PreferenceWrites::setField(settings, &AppSettings::notificationStyle,
            PreferencePicker::valueAt<NotificationStyle>(m_notificationStyle, index));
    });
    connect(&settings, &SettingsStore::settingsChanged, this, &GeneralTab::refresh);
    refresh();
}

void GeneralTab::refresh()
{
    const AppSettings &settings = m_collaborators.settings.settings();
    m_launchAtLogin->showValue(settings.launchAtLogin);
    m_showInMenuBar->showValue(settings.showInMenuBar);
    m_showInDock->showValue(settings.showInDock);
    PreferencePicker::select(m_sound, settings.expansionSound);
    PreferencePicker::select(m_notificationStyle, settings.notificationStyle);
}
