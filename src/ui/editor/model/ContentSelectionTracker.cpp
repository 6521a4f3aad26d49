#include "ui/editor/model/ContentSelectionTracker.h"

#include "base/Graphemes.h"

#include <algorithm>

void ContentSelectionTracker::viewSelectionChanged(const std::optional<Selection> &selection)
{
    if (!m_builderOpen && selection)
        m_tracked = selection;
}

void ContentSelectionTracker::contentChanged(const QString &content)
{
    if (!m_tracked)
        return;
    const qsizetype characters = Graphemes::count(content);
    const qsizetype location = std::clamp<qsizetype>(m_tracked->location, 0, characters);
    const qsizetype length = std::clamp<qsizetype>(m_tracked->length, 0, characters - location);
    m_tracked = Selection {location, length};
}

void ContentSelectionTracker::openBuilder(const std::optional<Selection> &viewSelection)
{
    if (viewSelection)
        m_tracked = viewSelection;
    m_builderOpen = true;
}

void ContentSelectionTracker::reset()
{
    m_tracked.reset();
    m_builderOpen = false;
}

SnippetEditorState::MacroInsertion ContentSelectionTracker::insert(
    const QString &macroText, const QString &content, const std::optional<Selection> &viewSelection)
{
    viewSelectionChanged(viewSelection);
    SnippetEditorState::MacroInsertion insertion = SnippetEditorState::insertMacro(macroText, content, m_tracked);
    m_tracked = insertion.selection;
    return insertion;
}

SnippetEditorState::MacroInsertion ContentSelectionTracker::insertFromBuilder(
    const QString &macroText, const QString &content)
{
    SnippetEditorState::MacroInsertion insertion = insert(macroText, content, std::nullopt);
    m_builderOpen = false;
    return insertion;
}
