#pragma once

#include "model/KeyboardShortcut.h"

#include <QWidget>

#include <memory>

class GlobalShortcutGrab;
class GlobalShortcutRecorderView;
class LoginItem;
class PreferenceSwitch;
class QComboBox;
class QLabel;
class SettingsStore;
class ShortcutRecording;
class SnippetStore;

// The first preferences tab: start-up and visibility, the Quick Search
// shortcut and the feedback after an expansion. Every control shows the
// settings record as it is now, also after a change made elsewhere.
class GeneralTab final : public QWidget
{
    Q_OBJECT

public:
    struct Collaborators
    {
        SettingsStore &settings;
        SnippetStore &snippets;
        LoginItem &loginItem;
        CharacterForKeyCode characterForKeyCode = KeyboardShortcut::currentLayoutCharacter;
        // Tells when the desktop refuses the Quick Search shortcut; none: never.
        const GlobalShortcutGrab *shortcutGrab = nullptr;
    };

    GeneralTab(Collaborators collaborators, std::unique_ptr<ShortcutRecording> recording, QWidget *parent = nullptr);

    GlobalShortcutRecorderView &recorder() { return *m_recorder; }

private:
    void refresh();

    Collaborators m_collaborators;
    PreferenceSwitch *m_launchAtLogin;
    QLabel *m_launchAtLoginFailure;
    PreferenceSwitch *m_showInMenuBar;
    PreferenceSwitch *m_showInDock;
    GlobalShortcutRecorderView *m_recorder;
    QComboBox *m_sound;
    QComboBox *m_notificationStyle;
};
