#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "model/AppIdentifier.h"

class AppPickerSheet;
class QComboBox;
class QVBoxLayout;
class SnippetEditorBinding;
class Workspace;

// Where the edited snippet may expand: in all applications, only in the
// listed ones, or in all but those. While the mode is not "all" a box lists
// the applications, each with a remove button, and offers the picker sheet
// to add more. Every change is written through the binding at once.
class SnippetEditorAppFilterSection final : public QWidget
{
    Q_OBJECT

public:
    SnippetEditorAppFilterSection(SnippetEditorBinding &binding, Workspace &workspace, QWidget *parent = nullptr);

    // Opens the picker sheet (window-modal) over the section's window.
    void showAppPicker();
    // The open picker sheet; null while none is open.
    AppPickerSheet *appPicker() const;

private:
    void refresh();
    void rebuildRows();

    SnippetEditorBinding &m_binding;
    Workspace &m_workspace;
    QComboBox *m_mode;
    QWidget *m_box;
    QVBoxLayout *m_rows;
    QPointer<AppPickerSheet> m_picker;
    // The list the rows show, so that they are built again only when it
    // changes, not on every edit of the snippet.
    std::optional<QList<AppIdentifier>> m_shownApps;
};
