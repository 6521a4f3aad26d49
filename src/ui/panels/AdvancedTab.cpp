#include "ui/panels/AdvancedTab.h"

#include "storage/SettingsStore.h"
#include "ui/panels/PreferenceControls.h"
#include "ui/panels/PreferenceWrites.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Linux has no system model: a stored on-device choice is served by the
// local server, and shown as that.
AIProvider servingProvider(AIProvider stored)
{
    return stored == AIProvider::Disabled ? AIProvider::Disabled : AIProvider::Ollama;
}

// Shows the stored text unless the field already holds it, so that typing
// keeps its cursor.
void showText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace

AdvancedTab::AdvancedTab(Collaborators collaborators, QWidget *parent)
    : QWidget(parent)
    , m_collaborators(std::move(collaborators))
{
    SettingsStore &settings = m_collaborators.settings;
    auto *form = new PreferenceForm(QStringLiteral("advanced-tab"));

    QVBoxLayout *ai = form->addSection(tr("Local Model Server AI ({{ai:...}})"), QStringLiteral("advanced-ai"));
    m_provider = PreferencePicker::make<AIProvider>(QStringLiteral("ai-provider-picker"),
        {{tr("Local Ollama Only"), AIProvider::Ollama}, {tr("Disabled"), AIProvider::Disabled}});
    PreferenceForm::addPickerRow(ai, tr("AI Provider"), m_provider);
    m_ollamaFields = new QWidget;
    m_ollamaFields->setObjectName(QStringLiteral("ollama-fields"));
    auto *fields = new QFormLayout(m_ollamaFields);
    fields->setContentsMargins(0, 0, 0, 0);
    m_ollamaModel = new QLineEdit;
    m_ollamaModel->setObjectName(QStringLiteral("ollama-model-field"));
    m_ollamaModel->setAccessibleName(tr("Local Ollama Model"));
    m_ollamaEndpoint = new QLineEdit;
    m_ollamaEndpoint->setObjectName(QStringLiteral("ollama-endpoint-field"));
    m_ollamaEndpoint->setAccessibleName(tr("Local Ollama Endpoint"));
    fields->addRow(tr("Local Ollama Model"), m_ollamaModel);
    fields->addRow(tr("Local Ollama Endpoint"), m_ollamaEndpoint);
    ai->addWidget(m_ollamaFields);
    ai->addWidget(new PreferenceCaption(tr("Prompts go only to the Ollama server on this computer (127.0.0.1). "
                                           "Snippet text is never sent to an online service."),
        QStringLiteral("ai-caption")));

    QVBoxLayout *automation = form->addSection(tr("Automation"), QStringLiteral("advanced-automation"));
    m_urlSchemeExpansion = new PreferenceSwitch(tr("Allow other apps to expand snippets via verbatix:// links"),
        QStringLiteral("allow-url-scheme-expansion-toggle"));
    m_urlSchemeExpansion->setReportsOnOff(true);
    automation->addWidget(m_urlSchemeExpansion);
    auto *linksCaption = new PreferenceCaption(
        tr("Any app or web page can open a verbatix:// link. Only turn this on if you trust the apps and links you "
           "use, because a link can type snippet text into the app you are using."),
        QStringLiteral("allow-url-scheme-expansion-caption"));
    linksCaption->setHiddenFromAccessibility(true);
    automation->addWidget(linksCaption);

    QVBoxLayout *logging = form->addSection(QString(), QStringLiteral("advanced-logging"));
    m_debugLogging = new PreferenceSwitch(tr("Debug Logging"), QStringLiteral("debug-logging-toggle"));
    m_debugLogging->setAccessibleName(tr("Debug logging \u2014 enables detailed logging for troubleshooting"));
    logging->addWidget(m_debugLogging);
    auto *loggingCaption = new PreferenceCaption(
        tr("Enables detailed logging for troubleshooting."), QStringLiteral("debug-logging-caption"));
    loggingCaption->setHiddenFromAccessibility(true);
    logging->addWidget(loggingCaption);

    QVBoxLayout *reset = form->addSection(QString(), QStringLiteral("advanced-reset"));
    auto *resetButton = new QPushButton(tr("Reset All Settings"));
    resetButton->setObjectName(QStringLiteral("reset-all-settings"));
    reset->addWidget(resetButton, 0, Qt::AlignLeft);
    form->finish(this);

    connect(m_provider, &QComboBox::currentIndexChanged, this, [this, &settings](int index) {
        PreferenceWrites::setField(
            settings, &AppSettings::aiProvider, PreferencePicker::valueAt<AIProvider>(m_provider, index));
    });
    connect(m_ollamaModel, &QLineEdit::textEdited, this,
        [&settings](const QString &text) { PreferenceWrites::setField(settings, &AppSettings::ollamaModel, text); });
    connect(m_ollamaEndpoint, &QLineEdit::textEdited, this,
        [&settings](const QString &text) { PreferenceWrites::setField(settings, &AppSettings::ollamaEndpoint, text); });
    connect(m_urlSchemeExpansion, &QCheckBox::toggled, this, [this, &settings](bool on) {
        PreferenceWrites::setSwitch(settings, &AppSettings::allowURLSchemeExpansion, on);
        refresh();
    });
    connect(m_debugLogging, &QCheckBox::toggled, this,
        [&settings](bool on) { PreferenceWrites::setField(settings, &AppSettings::debugLoggingEnabled, on); });
    connect(resetButton, &QPushButton::clicked, this, &AdvancedTab::confirmReset);
    connect(&settings, &SettingsStore::settingsChanged, this, &AdvancedTab::refresh);
    refresh();
}

void AdvancedTab::refresh()
{
    const AppSettings &settings = m_collaborators.settings.settings();
    const AIProvider provider = servingProvider(settings.aiProvider);
    PreferencePicker::select(m_provider, provider);
    m_ollamaFields->setVisible(provider == AIProvider::Ollama);
    showText(m_ollamaModel, settings.ollamaModel);
    showText(m_ollamaEndpoint, settings.ollamaEndpoint);
    m_urlSchemeExpansion->showValue(settings.allowURLSchemeExpansion);
    m_debugLogging->showValue(settings.debugLoggingEnabled);
}

void AdvancedTab::confirmReset()
{
    auto *confirmation = new QMessageBox(QMessageBox::Warning, tr("Reset Settings"),
        tr("Are you sure you want to reset all settings to their defaults?"), QMessageBox::NoButton, this);
    confirmation->setObjectName(QStringLiteral("reset-settings-confirmation"));
    confirmation->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *reset = confirmation->addButton(tr("Reset"), QMessageBox::DestructiveRole);
    reset->setObjectName(QStringLiteral("reset-settings-reset"));
    QPushButton *cancel = confirmation->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("reset-settings-cancel"));
    confirmation->setDefaultButton(cancel);
    connect(confirmation, &QMessageBox::buttonClicked, this, [this, reset](QAbstractButton *clicked) {
        if (clicked == reset)
            resetAllSettings();
    });
    m_resetConfirmation = confirmation;
    confirmation->open();
}

void AdvancedTab::resetAllSettings()
{
    const AppSettings previous = m_collaborators.settings.settings();
    m_collaborators.settings.setSettings(AppSettings {});
    (void)PreferenceWrites::followLaunchAtLogin(m_collaborators.settings, m_collaborators.loginItem, previous);
}
