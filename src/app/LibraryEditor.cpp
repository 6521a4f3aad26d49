#include "app/LibraryEditor.h"

#include "app/ApplicationServices.h"
#include "app/ShortcutRecordingSession.h"
#include "ui/editor/SnippetEditor.h"
#include "ui/editor/model/SnippetEditorBinding.h"

MainWindow::EditorFactory libraryEditorFactory(LibraryEditorServices services)
{
    return [services](const Snippet &snippet, std::function<void()> onDelete, std::function<void()> onCopy,
               QWidget *parent) -> QWidget * {
        return new SnippetEditor(
            SnippetEditor::Collaborators {
                .binding = std::make_unique<SnippetEditorBinding>(services.store, snippet),
                .settings = services.settings,
                .pasteboard = services.pasteboard,
                .onDelete = std::move(onDelete),
                .onCopy = std::move(onCopy),
                .sections = services.sections,
            },
            parent);
    };
}

MainWindow::EditorFactory libraryEditorFactory(ApplicationServices &services)
{
    return libraryEditorFactory({
        .store = services.snippetStore(),
        .settings = services.settingsStore(),
        .pasteboard = services.pasteboard(),
        .sections = SnippetEditorSectionServices {
            .scripts = services.scriptRunner(),
            .evaluator = services.evaluator(),
            .workspace = services.workspace(),
            .makeRecording = ShortcutRecordingSession::sharedFactory(),
            .versions = services.versionStore(),
        },
    });
}
