#pragma once

#include "ui/library/ShortcutRecording.h"

#include <QWidget>

class HotkeyRecorderView;
class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;
class SettingsStore;
class SnippetEditorAppFilterSection;
class SnippetEditorBinding;
class Workspace;

// The editor's collapsible "Options": case sensitivity and trigger mode
// (showing what the snippet inherits from its groups and the settings), the
// snippet's own shortcut, the application filter, and the switch that
// enables the snippet. Every control writes through the binding.
class SnippetEditorOptionsSection final : public QWidget
{
    Q_OBJECT

public:
    struct Collaborators
    {
        // Supplies the inherited defaults.
        const SettingsStore &settings;
        // For the shortcut recorder.
        ShortcutRecording::Factory makeRecording;
        Workspace &workspace;
    };

    SnippetEditorOptionsSection(SnippetEditorBinding &binding, Collaborators collaborators, QWidget *parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    HotkeyRecorderView &hotkeyRecorder() const { return *m_recorder; }
    SnippetEditorAppFilterSection &appFilter() const { return *m_appFilter; }

private:
    void refresh();

    SnippetEditorBinding &m_binding;
    Collaborators m_collaborators;
    QToolButton *m_disclosure;
    QWidget *m_content;
    QComboBox *m_caseSensitivity;
    QComboBox *m_triggerMode;
    HotkeyRecorderView *m_recorder;
    QLabel *m_shortcutCaption;
    SnippetEditorAppFilterSection *m_appFilter;
    QCheckBox *m_enabled;
};
