#pragma once

#include "model/SnippetHotkey.h"
#include "ui/library/ShortcutRecording.h"

#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

class HotkeyRecorderField;
class QToolButton;
class SnippetStore;
class WarningLabel;

// The control that records, replaces or clears a snippet's own shortcut: a
// field that starts recording when clicked, a record/stop button, a clear
// button while a shortcut is set, and a warning when another snippet has
// the same shortcut. The shortcut itself stays with its owner: the control
// shows what setHotkey() gave it and reports the user's changes by
// hotkeyEdited().
class HotkeyRecorderView final : public QWidget
{
    Q_OBJECT

public:
    struct Collaborators
    {
        // Asked which other snippet holds the shortcut.
        const SnippetStore &store;
        // Grabs the application's keys while recording, so that no shortcut fires
        // meanwhile.
        ShortcutRecording::Factory makeRecording;
    };

    // `editingSnippetId`: the snippet whose shortcut this is, never reported
    // as holding it too.
    HotkeyRecorderView(Collaborators collaborators, std::optional<QUuid> editingSnippetId, QWidget *parent = nullptr);
    ~HotkeyRecorderView() override;

    std::optional<SnippetHotkey> hotkey() const { return m_hotkey; }
    // Shows the owner's shortcut and checks it against the library again.
    void setHotkey(const std::optional<SnippetHotkey> &hotkey);
    bool isRecording() const;

    void startRecording();
    void toggleRecording();

signals:
    // The user recorded a shortcut or cleared it.
    void hotkeyEdited(const std::optional<SnippetHotkey> &hotkey);
    void recordingChanged(bool recording);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void edit(const std::optional<SnippetHotkey> &hotkey);
    void endRecording();
    void refresh();

    Collaborators m_collaborators;
    std::optional<QUuid> m_editingSnippetId;
    std::optional<SnippetHotkey> m_hotkey;
    std::unique_ptr<ShortcutRecording> m_recording;
    HotkeyRecorderField *m_field;
    QToolButton *m_recordButton;
    QToolButton *m_clearButton;
    WarningLabel *m_warning;
};
