#include "app/LibraryEditor.h"

#include "ui/editor/SnippetEditor.h"
#include "ui/editor/model/SnippetEditorBinding.h"

MainWindow::EditorFactory libraryEditorFactory(SnippetStore &store, SettingsStore &settings, Pasteboard &pasteboard)
{
    return [&store, &settings, &pasteboard](const Snippet &snippet, std::function<void()> onDelete,
               std::function<void()> onCopy, QWidget *parent) -> QWidget * {
        return new SnippetEditor(
            SnippetEditor::Collaborators {
                .binding = std::make_unique<SnippetEditorBinding>(store, snippet),
                .settings = settings,
                .pasteboard = pasteboard,
                .onDelete = std::move(onDelete),
                .onCopy = std::move(onCopy),
            },
            parent);
    };
}
