#pragma once

#include "ui/panels/MenuBarCommands.h"

#include <QObject>

class AccessibilityService;
class ExpansionEngine;
class KeyboardMonitor;
class SettingsStore;

// The live state behind the menu-bar commands: whether expansion runs, the
// accessibility grant, the keyboard monitor, today's count and the Quick
// Search shortcut, read on demand and announced on every change of any.
class MenuBarStatusSource final : public QObject
{
    Q_OBJECT

public:
    struct Collaborators
    {
        ExpansionEngine &engine;
        AccessibilityService &accessibility;
        KeyboardMonitor &keyboardMonitor;
        SettingsStore &settings;
    };

    explicit MenuBarStatusSource(Collaborators collaborators, QObject *parent = nullptr);

    MenuBarCommands::Status status() const;

signals:
    void changed();

private:
    Collaborators m_collaborators;
};
