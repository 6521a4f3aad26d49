#pragma once

#include "model/KeyboardShortcut.h"

#include <QDialog>
#include <QUrl>

#include <functional>

class AccessibilityService;
class SettingsStore;
class QLabel;
class QStackedWidget;

// The short guide: four steps from making a snippet to finding one, the live
// state of Assistive Typing with a way to turn it on, and where to get help.
class HelpView final : public QDialog
{
    Q_OBJECT

public:
    struct Services
    {
        SettingsStore &settings;
        AccessibilityService &accessibility;
        // Shows what Verbatix needs and lets the user switch the desktop's
        // accessibility on.
        std::function<void()> openAccessibilitySettings;
        // Whether the desktop shows tray icons, so the guide never points at
        // an icon the user cannot see.
        bool desktopHasTray = true;
    };

    // The maker's support page and address, shown in the support block.
    static const QUrl supportUrl;
    static const QString supportEmail;

    explicit HelpView(Services services, QWidget *parent = nullptr);

    // "Open the menu bar icon, or press Super + Shift + T, …": the Quick Search
    // shortcut as spoken, its words joined by " + ".
    static QString shortcutText(const KeyboardShortcut &shortcut, const CharacterForKeyCode &characterForKeyCode);

private:
    void showShortcut();
    void showAccessibilityState();

    Services m_services;
    QLabel *m_findMessage = nullptr;
    QStackedWidget *m_assistiveTyping = nullptr;
};
