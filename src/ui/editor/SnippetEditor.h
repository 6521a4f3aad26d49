#pragma once

#include "ui/editor/SnippetEditorSectionServices.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Pasteboard;
class QAction;
class QScrollArea;
class QTimer;
class SettingsStore;
class SnippetEditorBinding;
class SnippetEditorContentSection;
class SnippetEditorDerivedState;
class SnippetEditorHeaderSection;
class SnippetStore;

// The pane in which the user edits one snippet: header, content, preview and
// options sections in one scrolling column, and four commands for the host's
// toolbar (version history, copy, duplicate, delete). The editor stores
// nothing itself: every section writes into the binding, whose store keeps
// the library. One editor shows one snippet for its whole life; the host
// builds a new one for another selection.
class SnippetEditor final : public QWidget
{
    Q_OBJECT

public:
    struct Collaborators
    {
        // Owned by the editor from here on, so that it outlives the sections
        // (whose teardown may still write) and stores their last write.
        std::unique_ptr<SnippetEditorBinding> binding;
        SettingsStore &settings;
        // Images are pasted from its clipboard.
        Pasteboard &pasteboard;
        std::function<void()> onDelete {};
        std::function<void()> onCopy {};
        // An empty abbreviation takes the focus this long after the editor shows.
        std::chrono::milliseconds focusDelay {100};
        // The preview, options and version history; without them those
        // stay empty. The services themselves must outlive the editor.
        std::optional<SnippetEditorSectionServices> sections = std::nullopt;
    };

    explicit SnippetEditor(Collaborators collaborators, QWidget *parent = nullptr);
    ~SnippetEditor() override;

    SnippetEditorBinding &binding() const { return *m_binding; }
    SnippetEditorDerivedState &derivedState() const { return *m_derived; }
    SnippetStore &store() const;
    SettingsStore &settings() const { return m_settings; }

    // Version history, copy, duplicate and delete, in that order, for the
    // host to show in its toolbar.
    QList<QAction *> toolbarActions() const { return m_toolbarActions; }

    SnippetEditorHeaderSection &headerSection() const { return *m_header; }
    SnippetEditorContentSection &contentSection() const { return *m_content; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeContentSection();
    QWidget *makePreviewSection();
    QWidget *makeOptionsSection();
    void buildToolbarActions();
    void showVersionHistory();
    void confirmDeletion();
    void focusFieldAt(const QPoint &globalPosition);

    std::unique_ptr<SnippetEditorBinding> m_binding;
    std::unique_ptr<SnippetEditorDerivedState> m_derived;
    SettingsStore &m_settings;
    Pasteboard &m_pasteboard;
    std::function<void()> m_onDelete;
    std::function<void()> m_onCopy;
    std::chrono::milliseconds m_focusDelay;
    // The empty abbreviation's focus is due; a click before then cancels it.
    QTimer *m_focusDue = nullptr;
    bool m_shownOnce = false;
    std::optional<QPoint> m_pressBeforeShown;
    std::optional<SnippetEditorSectionServices> m_sections;
    QScrollArea *m_scrollArea = nullptr;
    SnippetEditorHeaderSection *m_header = nullptr;
    SnippetEditorContentSection *m_content = nullptr;
    QList<QAction *> m_toolbarActions;
};
