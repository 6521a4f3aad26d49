#pragma once

#include "ui/panels/GlobalShortcutRecorderModel.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class ValueButton;

// The Quick Search shortcut control of the General tab: the recorder
// button, "Reset" while the shortcut is not the default, and one warning
// line (a refused key press, a shortcut the desktop refused, or a snippet
// with the same shortcut). Being
// hidden (another tab, the window closed) ends a recording.
class GlobalShortcutRecorderView final : public QWidget
{
    Q_OBJECT

public:
    struct Collaborators
    {
        SettingsStore &settings;
        SnippetStore &snippets;
        CharacterForKeyCode characterForKeyCode = KeyboardShortcut::currentLayoutCharacter;
        const GlobalShortcutGrab *grab = nullptr;
    };

    // Keeps `recording` for its life.
    GlobalShortcutRecorderView(
        Collaborators collaborators, std::unique_ptr<ShortcutRecording> recording, QWidget *parent = nullptr);
    ~GlobalShortcutRecorderView() override;

    GlobalShortcutRecorderModel &model() { return *m_model; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();

    std::unique_ptr<ShortcutRecording> m_recording;
    std::unique_ptr<GlobalShortcutRecorderModel> m_model;
    ValueButton *m_recorder;
    QPushButton *m_reset;
    QWidget *m_warning;
    QLabel *m_warningText;
};
