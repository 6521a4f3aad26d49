#pragma once

#include "ui/editor/SnippetEditorSectionServices.h"
#include "ui/library/MainWindow.h"

#include <optional>

class ApplicationServices;
class Pasteboard;
class SettingsStore;
class SnippetStore;

// What the main window's editors work with; all of it must outlive the window.
struct LibraryEditorServices
{
    SnippetStore &store;
    SettingsStore &settings;
    Pasteboard &pasteboard;
    // The preview, options and version history; none leaves them out.
    std::optional<SnippetEditorSectionServices> sections = std::nullopt;
};

// The main window's detail editor: the snippet editor, bound to the library's
// copy of the selected snippet, whose edits go to the store.
MainWindow::EditorFactory libraryEditorFactory(LibraryEditorServices services);

// The application's editor, over the services it already runs: its script
// runner and macro evaluator for the preview, its workspace for the
// application picker, recordings over the shared shortcut registry for the
// recorder and its version store for the history.
MainWindow::EditorFactory libraryEditorFactory(ApplicationServices &services);
