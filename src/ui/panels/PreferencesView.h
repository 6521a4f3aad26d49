#pragma once

#include "model/KeyboardShortcut.h"
#include "ui/panels/SyncTab.h"

#include <QWidget>

#include <functional>
#include <memory>

class AccessibilityService;
class GlobalShortcutGrab;
class LoginItem;
class QTabWidget;
class SettingsStore;
class ShortcutRecording;
class SnippetStore;
class UpdateSettingsView;
class Updater;
class SyncService;

// The preferences window: a window of tabs holding every user setting, the
// library backup and, where there is an update source, the update settings.
// It opens at 500 by 380, or as large as the desktop's font makes its
// fullest tab, so that no tab needs scrolling. Closing it only hides it;
// what it shows is always the settings record as it is now.
class PreferencesView final : public QWidget
{
    Q_OBJECT

public:
    struct Collaborators
    {
        SettingsStore &settings;
        SnippetStore &snippets;
        AccessibilityService &accessibility;
        LoginItem &loginItem;
        Updater &updater;
        SyncService *sync = nullptr;
        // The Quick Search recorder's grab of the application's keys.
        std::function<std::unique_ptr<ShortcutRecording>()> makeRecording;
        // Tells when the desktop refuses the Quick Search shortcut; none: never.
        const GlobalShortcutGrab *shortcutGrab = nullptr;
        std::function<void(QWidget *parent)> openAccessibilitySettings;
        SyncTab::BackupActions backup;
        CharacterForKeyCode characterForKeyCode = KeyboardShortcut::currentLayoutCharacter;
    };

    explicit PreferencesView(Collaborators collaborators, QWidget *parent = nullptr);

    QTabWidget &tabs() { return *m_tabs; }

    static constexpr QSize smallestSize {500, 380};
    // The window's size that shows every tab whole.
    QSize fittedSize() const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Collaborators m_collaborators;
    QTabWidget *m_tabs;
    UpdateSettingsView *m_updates = nullptr;
    bool m_isFirstShow = true;
};
