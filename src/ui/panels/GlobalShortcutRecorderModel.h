#pragma once

#include "model/KeyboardShortcut.h"
#include "model/Snippet.h"
#include "platform/KeyEvent.h"

#include <QObject>
#include <QString>

#include <optional>

class GlobalShortcutGrab;
class SettingsStore;
class ShortcutRecording;
class SnippetStore;
class QWidget;

// The Quick Search shortcut recorder without its widgets: idle or recording,
// the refusal of the last key press, and the texts the control shows. One
// key press ends a recording: Escape alone cancels it silently, a refused
// combination leaves its reason until the next recording or a reset, an
// accepted one is written into the settings record. A combination that
// another program holds, and so never reaches the recorder, ends the
// recording with that refusal. A shortcut the desktop refuses is told until
// the desktop grants one.
class GlobalShortcutRecorderModel final : public QObject
{
    Q_OBJECT

public:
    struct Collaborators
    {
        SettingsStore &settings;
        SnippetStore &snippets;
        ShortcutRecording &recording;
        CharacterForKeyCode characterForKeyCode = KeyboardShortcut::currentLayoutCharacter;
        // Tells when the desktop refuses the stored shortcut; none: never.
        const GlobalShortcutGrab *grab = nullptr;
    };

    explicit GlobalShortcutRecorderModel(Collaborators collaborators, QObject *parent = nullptr);
    // Ends a recording in progress.
    ~GlobalShortcutRecorderModel() override;

    bool isRecording() const { return m_isRecording; }
    const std::optional<QString> &rejection() const { return m_rejection; }

    void toggleRecording(QWidget *window);
    // `window`: the recorder's window; recording ends when it is left or closed.
    void startRecording(QWidget *window);
    // Ends a recording; a refusal stays shown.
    void stopRecording();
    void resetToDefault();
    // The recording's key handler; swallows every key press.
    std::optional<KeyEvent> handleKeyDown(const KeyEvent &event);

    // What the recorder button shows and says.
    QString buttonText() const;
    QString accessibleValue() const;
    QString accessibleHint() const;
    QString toolTip() const;
    // "Reset" is offered only while the shortcut is not the default.
    bool isResetShown() const;
    QString resetToolTip() const;
    // The refusal of the last press, else the desktop's refusal of the
    // stored shortcut, else a snippet with the same shortcut, else none.
    std::optional<QString> warning() const;
    // The snippet outside Recently Deleted whose own shortcut is the stored
    // one, disabled or not.
    std::optional<Snippet> collidingSnippet() const;

signals:
    void changed();

private:
    void refuseTakenCombination(const QString &refusal);
    void applyShortcut(const KeyboardShortcut &shortcut);
    void setRecording(bool recording);
    KeyboardShortcut stored() const;

    Collaborators m_collaborators;
    bool m_isRecording = false;
    std::optional<QString> m_rejection;
};
