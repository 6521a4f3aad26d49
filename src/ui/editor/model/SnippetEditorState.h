#pragma once

#include "model/Snippet.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

class SettingsStore;
class SnippetStore;

// Helpers the snippet editor's views call: selections counted in characters,
// macro insertion at the selection, the choice of preview, and small edits of
// a snippet. Everything but effectiveTriggerSettings() is a pure function of
// its arguments.
//
// Two ways of counting meet here. The text view works in UTF-16 positions
// (QTextCursor); the editor keeps and exchanges positions counted in
// characters (grapheme clusters), and macro ranges are counted the same way.
// A position that falls inside a cluster is snapped, so that a selection
// never splits one.
namespace SnippetEditorState {

// A selection of the content in characters; length 0 is a caret. Nothing is
// checked on construction: a stored selection may lie outside a text that has
// changed since, so every operation clamps it before use.
struct EditorTextSelection
{
    qsizetype location = 0;
    qsizetype length = 0;

    bool operator==(const EditorTextSelection &) const = default;
};

// A range of the text view, in UTF-16 positions.
struct TextPositionRange
{
    qsizetype lower = 0;
    qsizetype upper = 0;

    bool operator==(const TextPositionRange &) const = default;
};

// The text view's selection: its ranges in ascending order, empty when it
// has none. Only the first range counts.
std::optional<EditorTextSelection> editorSelection(const QList<TextPositionRange> &viewSelection, const QString &text);

// No selection when upper lies before lower or beyond the end of the text.
// A lower position inside a cluster moves to its start, an upper one to its
// end, so a selection that cuts through a character grows to take it whole.
std::optional<EditorTextSelection> editorSelection(
    qsizetype lowerPosition, qsizetype upperPosition, const QString &text);

// The text positions of a character selection clamped to the text; always a
// valid, possibly empty range.
TextPositionRange clampedRange(qsizetype location, qsizetype length, const QString &text);

// The clamped selection's text; "" for no selection or an empty one.
QString selectedText(const QString &text, const std::optional<EditorTextSelection> &selection);

struct MacroInsertion
{
    QString text;
    EditorTextSelection selection;
};

// Puts a macro text in place of the selection (no selection: at the end).
// An optional section or an {{if}} block template wraps a selected text;
// without one, its "..." placeholder comes back selected. The returned
// selection lies within the returned text.
MacroInsertion insertMacro(
    const QString &macroText, const QString &text, const std::optional<EditorTextSelection> &selection);

// A script shows its run's output; other text content shows its macros
// evaluated. Content of even one space counts as content.
bool showsJavaScriptPreview(ContentType contentType, QStringView content);
bool showsMacroPreview(ContentType contentType, QStringView content);

// The program the preview runs for a script: the same text expansion runs.
QString javaScriptPreviewSource(const QString &script);

// An image snippet whose bytes still sit only in their sidecar file.
bool needsImageLoad(const Snippet &snippet);

// The snippet without any filter entry of that application; the filter's
// mode and the other entries stay as they are.
Snippet removingFilteredApp(const QString &bundleId, Snippet snippet);

// The trigger mode and case sensitivity the snippet expands with, after its
// groups and the settings' defaults. Main thread: it reads both stores.
EffectiveTriggerSettings effectiveTriggerSettings(
    const Snippet &snippet, const SnippetStore &store, const SettingsStore &settings);

} // namespace SnippetEditorState
