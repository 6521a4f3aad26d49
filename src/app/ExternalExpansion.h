#pragma once

#include "macros/SnippetStoreLookup.h"
#include "model/Snippet.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

class AccessibilityService;
class ClipboardHistoryPause;
class JavaScriptRunner;
class MacroEvaluator;
class Pasteboard;
class SettingsStore;
class SnippetStore;
class TextInserter;
class Workspace;

// How a snippet chosen from outside the typing road (a verbatix: link, a
// D-Bus action) becomes plain text and reaches the application in front.
// Simpler than the engine's road: no fill-in panel (arguments and default
// values fill the fields), no rendering, no simulated keys or caret mark, and
// no recorded use.
//
// Main thread; the script run and the paste leave it and are awaited.
class ExternalExpansion final
{
public:
    struct Collaborators
    {
        // The library; nested snippets are looked up in it.
        SnippetStore &snippetStore;
        SettingsStore &settingsStore;
        AccessibilityService &accessibility;
        Workspace &workspace;
        Pasteboard &pasteboard;
        TextInserter &inserter;
        MacroEvaluator &evaluator;
        JavaScriptRunner &scriptRunner;
        ClipboardHistoryPause *clipboardHistory = nullptr; // none: nothing to pause
        // Read off the main thread; none: no clipboard.
        std::function<QFuture<QString>()> clipboardText = [] { return QtFuture::makeReadyFuture(QString()); };
    };

    explicit ExternalExpansion(Collaborators collaborators);

    // The given store, or the library, once it has finished loading.
    QCoro::Task<SnippetStore *> loadedStore(SnippetStore *store = nullptr);

    // The snippet's final text: a script's output (or "[JS Error: …]"), or the
    // content with its macros evaluated and its fill-in fields taken from
    // the arguments in order, else from their defaults. Without
    // readsClipboardAndSelection, {{clipboard}} and {{selected}} are empty and
    // neither is read. Never fails.
    QCoro::Task<QString> evaluate(Snippet snippet, QStringList arguments, bool readsClipboardAndSelection);

    // Pastes the text into the focused field with the accessibility grant;
    // copies it without. Nothing happens in a password field (unless
    // expansion there is allowed) or in a field that cannot be seen. Reports
    // nothing.
    QCoro::Task<> deliver(QString text);

private:
    QCoro::Task<QString> evaluateMacroText(QString content, QStringList arguments, bool readsClipboardAndSelection);

    Collaborators m_collaborators;
    SnippetStoreLookup m_snippetLookup;
};
