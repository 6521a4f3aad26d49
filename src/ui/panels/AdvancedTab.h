#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class LoginItem;
class PreferenceSwitch;
class QComboBox;
class QLineEdit;
class SettingsStore;

// The Advanced tab: which model answers AI macros and where the local
// Ollama server is, links that may expand snippets, debug logging, and the
// reset of every setting after a confirmation. Values are stored as typed;
// the AI service checks the endpoint when a prompt runs.
class AdvancedTab final : public QWidget
{
    Q_OBJECT

public:
    struct Collaborators
    {
        SettingsStore &settings;
        LoginItem &loginItem;
    };

    explicit AdvancedTab(Collaborators collaborators, QWidget *parent = nullptr);

    // Every setting back to its default; the login item follows.
    void resetAllSettings();
    // The reset confirmation while it is up, for tests.
    QMessageBox *resetConfirmation() const { return m_resetConfirmation; }

private:
    void refresh();
    void confirmReset();

    Collaborators m_collaborators;
    QComboBox *m_provider;
    QWidget *m_ollamaFields;
    QLineEdit *m_ollamaModel;
    QLineEdit *m_ollamaEndpoint;
    PreferenceSwitch *m_urlSchemeExpansion;
    PreferenceSwitch *m_debugLogging;
    QPointer<QMessageBox> m_resetConfirmation;
};
