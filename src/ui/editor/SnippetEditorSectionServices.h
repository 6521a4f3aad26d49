#pragma once

#include "ui/library/ShortcutRecording.h"

class JavaScriptRunner;
class MacroEvaluator;
class SnippetVersionStore;
class Workspace;

// What the editor's preview, options and version history work with beyond
// the snippet's binding and the settings: the application's script runner
// and macro evaluator for the preview, the workspace for the application
// picker, the recorder grab for the shortcut recorder, and the saved
// versions.
struct SnippetEditorSectionServices
{
    JavaScriptRunner &scripts;
    MacroEvaluator &evaluator;
    Workspace &workspace;
    ShortcutRecording::Factory makeRecording;
    const SnippetVersionStore &versions;
};
