#pragma once

#include "ui/library/MainWindow.h"

class Pasteboard;
class SettingsStore;
class SnippetStore;

// The main window's detail editor: the snippet editor, bound to the library's
// copy of the selected snippet, whose edits go to the store.
MainWindow::EditorFactory libraryEditorFactory(SnippetStore &store, SettingsStore &settings, Pasteboard &pasteboard);
