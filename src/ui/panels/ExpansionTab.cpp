#include "ui/panels/ExpansionTab.h"

#include "expansion/AccessibilityService.h"
#include "storage/SettingsStore.h"
#include "ui/library/Theme.h"
#include "ui/panels/PreferenceControls.h"
#include "ui/panels/PreferenceWrites.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ExpansionTab::ExpansionTab(Collaborators collaborators, QWidget *parent)
    : QWidget(parent)
    , m_collaborators(std::move(collaborators))
{
    SettingsStore &settings = m_collaborators.settings;
    auto *form = new PreferenceForm(QStringLiteral("expansion-tab"));

    QVBoxLayout *mode = form->addSection(tr("Mode"), QStringLiteral("expansion-mode"));
    // One row per state; the grant switches between them.
    m_granted = new QWidget;
    auto *grantedRow = new QHBoxLayout(m_granted);
    grantedRow->setContentsMargins(0, 0, 0, 0);
    auto *grantedIcon = new QLabel;
    grantedIcon->setPixmap(Theme::symbol(QStringLiteral("emblem-ok"), QStyle::SP_DialogApplyButton).pixmap(16));
    auto *granted = new QLabel(tr("Assistive Typing On"));
    granted->setObjectName(QStringLiteral("assistive-typing-on"));
    Theme::useTextColor(granted, QPalette::WindowText, Theme::Color::appSuccess());
    grantedRow->addWidget(grantedIcon);
    grantedRow->addWidget(granted);
    grantedRow->addStretch();
    mode->addWidget(m_granted);
    m_missing = new QWidget;
    auto *missingRow = new QHBoxLayout(m_missing);
    missingRow->setContentsMargins(0, 0, 0, 0);
    auto *missingIcon = new QLabel;
    missingIcon->setPixmap(
        Theme::symbol(QStringLiteral("preferences-desktop-accessibility"), QStyle::SP_MessageBoxInformation)
            .pixmap(16));
    auto *missing = new QLabel(tr("Assistive Typing Off"));
    missing->setObjectName(QStringLiteral("assistive-typing-off"));
    auto *turnOn = new QPushButton(tr("Turn On..."));
    turnOn->setObjectName(QStringLiteral("assistive-typing-turn-on"));
    missingRow->addWidget(missingIcon);
    missingRow->addWidget(missing);
    missingRow->addStretch();
    missingRow->addWidget(turnOn);
    mode->addWidget(m_missing);
    m_clipboardMode = new QWidget;
    m_clipboardMode->setObjectName(QStringLiteral("clipboard-mode"));
    auto *clipboardMode = new QVBoxLayout(m_clipboardMode);
    clipboardMode->setContentsMargins(0, 0, 0, 0);
    clipboardMode->addWidget(new PreferenceCaption(
        tr("You're in Clipboard Mode: click a snippet to copy it, then paste it yourself. Turn on Assistive Typing "
           "to have snippets expand automatically as you type in any app. Verbatix watches typing only to spot "
           "abbreviations and never saves it."),
        QStringLiteral("clipboard-mode-caption")));
    auto *setup = new QPushButton(tr("Accessibility Setup\u2026"));
    setup->setObjectName(QStringLiteral("accessibility-setup"));
    clipboardMode->addWidget(setup, 0, Qt::AlignLeft);
    mode->addWidget(m_clipboardMode);

    QVBoxLayout *defaults = form->addSection(tr("Default Behavior"), QStringLiteral("expansion-defaults"));
    m_triggerMode = PreferencePicker::make<TriggerMode>(QStringLiteral("default-trigger-mode-picker"),
        {{tr("After a space or punctuation"), TriggerMode::Delimiter},
            {tr("As soon as I finish typing it"), TriggerMode::Immediate},
            {tr("Only with a keyboard shortcut"), TriggerMode::Manual}});
    PreferenceForm::addPickerRow(defaults, tr("When to expand"), m_triggerMode);
    defaults->addWidget(
        new PreferenceCaption(tr("Choose when a snippet should expand after you type its abbreviation."),
            QStringLiteral("default-trigger-mode-caption")));
    m_caseSensitivity = PreferencePicker::make<CaseSensitivity>(QStringLiteral("default-case-sensitivity-picker"),
        {{tr("Auto"), CaseSensitivity::Auto}, {tr("Case Sensitive"), CaseSensitivity::Sensitive},
            {tr("Case Insensitive"), CaseSensitivity::Insensitive}});
    PreferenceForm::addPickerRow(defaults, tr("Case Sensitivity"), m_caseSensitivity);
    m_smartCase = new PreferenceSwitch(tr("Match case of typed abbreviation"), QStringLiteral("smart-case-toggle"));
    m_smartCase->setReportsOnOff(true);
    defaults->addWidget(m_smartCase);
    auto *smartCaseCaption = new PreferenceCaption(
        tr("For snippets set to Auto case, typing BTW inserts BY THE WAY and Btw inserts By the way. Code snippets "
           "and inserted values such as the clipboard are never changed."),
        QStringLiteral("smart-case-caption"));
    smartCaseCaption->setHiddenFromAccessibility(true);
    defaults->addWidget(smartCaseCaption);
    m_delayAmbiguous = new PreferenceSwitch(tr("Wait briefly when a longer abbreviation could follow"),
        QStringLiteral("delay-ambiguous-expansions-toggle"));
    m_delayAmbiguous->setReportsOnOff(true);
    defaults->addWidget(m_delayAmbiguous);
    auto *delayCaption = new PreferenceCaption(
        tr("When an instant abbreviation such as ;em is also the start of another one such as ;email, wait a moment "
           "before expanding. Also lets you type inline values like ;greet<Ada> for instant snippets."),
        QStringLiteral("delay-ambiguous-expansions-caption"));
    delayCaption->setHiddenFromAccessibility(true);
    defaults->addWidget(delayCaption);

    QVBoxLayout *security = form->addSection(tr("Security"), QStringLiteral("expansion-security"));
    m_security = security->parentWidget();
    m_passwordFields
        = new PreferenceSwitch(tr("Expand in Password Fields"), QStringLiteral("expand-in-password-fields-toggle"));
    m_passwordFields->setAccessibleName(
        tr("Expand in password fields \u2014 when disabled, snippets will not expand in password fields for security"));
    security->addWidget(m_passwordFields);
    auto *securityCaption
        = new PreferenceCaption(tr("When disabled, snippets will not expand in password fields for security."),
            QStringLiteral("expand-in-password-fields-caption"));
    securityCaption->setHiddenFromAccessibility(true);
    security->addWidget(securityCaption);
    form->finish(this);

    AccessibilityService *accessibility = &m_collaborators.accessibility;
    connect(turnOn, &QPushButton::clicked, this, [accessibility] { accessibility->requestAccess(); });
    connect(setup, &QPushButton::clicked, this, [this] {
        if (m_collaborators.openAccessibilitySettings)
            m_collaborators.openAccessibilitySettings(window());
    });
    connect(m_triggerMode, &QComboBox::currentIndexChanged, this, [this, &settings](int index) {
        PreferenceWrites::setField(
            settings, &AppSettings::defaultTriggerMode, PreferencePicker::valueAt<TriggerMode>(m_triggerMode, index));
    });
    connect(m_caseSensitivity, &QComboBox::currentIndexChanged, this, [this, &settings](int index) {
        PreferenceWrites::setField(settings, &AppSettings::defaultCaseSensitivity,
            PreferencePicker::valueAt<CaseSensitivity>(m_caseSensitivity, index));
    });
    connect(m_smartCase, &QCheckBox::toggled, this, [this, &settings](bool on) {
        PreferenceWrites::setSwitch(settings, &AppSettings::smartCaseEnabled, on);
        refresh();
    });
    connect(m_delayAmbiguous, &QCheckBox::toggled, this, [this, &settings](bool on) {
        PreferenceWrites::setSwitch(settings, &AppSettings::delayAmbiguousExpansions, on);
        refresh();
    });
    connect(m_passwordFields, &QCheckBox::toggled, this,
        [&settings](bool on) { PreferenceWrites::setField(settings, &AppSettings::expandInPasswordFields, on); });
    connect(&settings, &SettingsStore::settingsChanged, this, &ExpansionTab::refresh);
    connect(accessibility, &AccessibilityService::isAccessibilityEnabledChanged, this, &ExpansionTab::refresh);
    refresh();
}

void ExpansionTab::refresh()
{
    const bool granted = m_collaborators.accessibility.isAccessibilityEnabled();
    m_granted->setVisible(granted);
    m_missing->setVisible(!granted);
    m_clipboardMode->setVisible(!granted);
    m_security->setVisible(granted);

    const AppSettings &settings = m_collaborators.settings.settings();
    PreferencePicker::select(m_triggerMode, settings.defaultTriggerMode);
    PreferencePicker::select(m_caseSensitivity, settings.defaultCaseSensitivity);
    m_smartCase->showValue(settings.smartCaseEnabled);
    m_delayAmbiguous->showValue(settings.delayAmbiguousExpansions);
    m_passwordFields->showValue(settings.expandInPasswordFields);
}
