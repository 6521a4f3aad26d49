#pragma once

#include <QWidget>

#include <functional>

class AccessibilityService;
class PreferenceSwitch;
class QComboBox;
class SettingsStore;

// The Expansion tab: whether Assistive Typing (the accessibility grant) is
// on, with the two ways to turn it on, and the defaults of automatic
// expansion. It follows the grant while open: the status, the Clipboard
// Mode explanation and the Security section change with it.
class ExpansionTab final : public QWidget
{
    Q_OBJECT

public:
    struct Collaborators
    {
        SettingsStore &settings;
        AccessibilityService &accessibility;
        // Explains how to switch the desktop's accessibility on.
        std::function<void(QWidget *parent)> openAccessibilitySettings;
    };

    explicit ExpansionTab(Collaborators collaborators, QWidget *parent = nullptr);

private:
    void refresh();

    Collaborators m_collaborators;
    QWidget *m_granted;
    QWidget *m_missing;
    QWidget *m_clipboardMode;
    QComboBox *m_triggerMode;
    QComboBox *m_caseSensitivity;
    PreferenceSwitch *m_smartCase;
    PreferenceSwitch *m_delayAmbiguous;
    QWidget *m_security;
    PreferenceSwitch *m_passwordFields;
};
