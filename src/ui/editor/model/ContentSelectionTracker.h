#pragma once

#include "ui/editor/model/SnippetEditorState.h"

#include <optional>

// Where the content section inserts macros: its own record of the text
// view's selection, in characters, kept while the view loses its selection
// and frozen while the macro builder is open, so that the builder's macro
// lands where the cursor was when it opened.
class ContentSelectionTracker final
{
public:
    using Selection = SnippetEditorState::EditorTextSelection;

    const std::optional<Selection> &tracked() const { return m_tracked; }
    bool isBuilderOpen() const { return m_builderOpen; }

    // The view's selection, mapped into characters; none keeps the record.
    void viewSelectionChanged(const std::optional<Selection> &selection);
    // Keeps the record within a content that changed.
    void contentChanged(const QString &content);
    void openBuilder(const std::optional<Selection> &viewSelection);
    void closeBuilder() { m_builderOpen = false; }
    // Another snippet, or a content type without the builder.
    void reset();

    // Inserts at the record (taking the view's selection first unless the
    // builder is open); the record follows the insertion.
    SnippetEditorState::MacroInsertion insert(
        const QString &macroText, const QString &content, const std::optional<Selection> &viewSelection);
    // The builder's macro, at the selection recorded when it opened; closes it.
    SnippetEditorState::MacroInsertion insertFromBuilder(const QString &macroText, const QString &content);

private:
    std::optional<Selection> m_tracked;
    bool m_builderOpen = false;
};
