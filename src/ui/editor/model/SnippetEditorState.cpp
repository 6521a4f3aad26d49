#include "ui/editor/model/SnippetEditorState.h"

#include "base/Graphemes.h"
#include "base/UnicodeText.h"
#include "expansion/ScriptContent.h"
#include "macros/MacroParser.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"

#include <algorithm>
#include <array>
#include <memory>

namespace SnippetEditorState {

namespace {

// The cluster boundaries of one text: where each character starts, then the
// end of the text.
class ClusterBoundaries final
{
public:
    explicit ClusterBoundaries(const QString &text)
        : m_text(text)
        , m_starts(Graphemes::boundaries(text))
    { }

    const QString &text() const { return m_text; }
    qsizetype count() const { return m_starts.size() - 1; }

    // The position where a character starts; the count clamps to the text.
    qsizetype positionOf(qsizetype character) const { return m_starts[std::clamp<qsizetype>(character, 0, count())]; }

    // The number of characters that start before the boundary at or before
    // the position.
    qsizetype characterAtOrBefore(qsizetype position) const
    {
        return std::upper_bound(m_starts.cbegin(), m_starts.cend(), position) - m_starts.cbegin() - 1;
    }

    qsizetype boundaryAtOrBefore(qsizetype position) const { return m_starts[characterAtOrBefore(position)]; }
    qsizetype boundaryAtOrAfter(qsizetype position) const
    {
        return *std::lower_bound(m_starts.cbegin(), m_starts.cend(), position);
    }

private:
    QString m_text;
    QList<qsizetype> m_starts;
};

// The view asks about the same text at every selection change, and an
// insertion is followed by the view's selection in the new text: the last two
// texts keep their boundaries, so a long content is not walked each time.
std::shared_ptr<const ClusterBoundaries> boundariesOf(const QString &text)
{
    thread_local std::array<std::shared_ptr<const ClusterBoundaries>, 2> recent;
    if (recent[0] && recent[0]->text() == text)
        return recent[0];
    if (recent[1] && recent[1]->text() == text)
        std::swap(recent[0], recent[1]);
    else {
        recent[1] = std::move(recent[0]);
        recent[0] = std::make_shared<const ClusterBoundaries>(text);
    }
    return recent[0];
}

// A macro text as it replaces the selected text: the caret (or the start of
// the new selection) lies cursorOffset characters after the replacement's
// start.
struct Replacement
{
    QString text;
    qsizetype cursorOffset = 0;
    qsizetype selectionLength = 0;
};

Replacement caretAfter(QString text)
{
    const qsizetype characters = Graphemes::count(text);
    return {std::move(text), characters, 0};
}

// Does the text hold one optional section, opened by its first macro and
// closed by its last, with any further sections nested inside?
bool isSingleOptionalBlock(const QList<ParsedMacro> &macros)
{
    int depth = 0;
    for (qsizetype i = 0; i < macros.size(); ++i) {
        if (std::holds_alternative<Macro::Optional>(macros[i].type))
            ++depth;
        else if (std::holds_alternative<Macro::OptionalEnd>(macros[i].type)) {
            --depth;
            if (depth == 0 && i != macros.size() - 1)
                return false;
        }
    }
    return depth == 0;
}

// Where the then-part of an {{if}} block ends: its first {{else}} or
// {{elseif}} at the top level, else the closing {{/if}}. None when the macros
// are not one balanced block.
const ParsedMacro *firstTopLevelBranch(const QList<ParsedMacro> &macros)
{
    int depth = 0;
    const ParsedMacro *branch = nullptr;
    for (qsizetype i = 0; i < macros.size(); ++i) {
        const MacroType &type = macros[i].type;
        if (std::holds_alternative<Macro::ConditionalIf>(type))
            ++depth;
        else if (std::holds_alternative<Macro::ConditionalElse>(type)
            || std::holds_alternative<Macro::ConditionalElseIf>(type)) {
            if (depth == 1 && !branch)
                branch = &macros[i];
        } else if (std::holds_alternative<Macro::ConditionalEnd>(type)) {
            --depth;
            if (depth == 0 && i != macros.size() - 1)
                return nullptr;
        }
    }
    if (depth != 0 || macros.isEmpty())
        return nullptr;
    return branch ? branch : &macros.last();
}

const QString placeholder = QStringLiteral("...");

// An empty inner part or the placeholder is filled with the selection, and so
// is an inner part that already is the selected text.
bool takesSelection(const QString &inner, const QString &selected)
{
    return inner.isEmpty() || inner == placeholder || UnicodeText::canonicallyEqual(inner, selected);
}

// Without a selection the caret stands in the block's empty inner part, or
// its placeholder is selected; any other inner part leaves the block as it is.
std::optional<Replacement> blockWithoutSelection(const QString &macroText, const QString &opener, const QString &inner)
{
    if (inner.isEmpty())
        return Replacement {macroText, Graphemes::count(opener), 0};
    if (inner == placeholder)
        return Replacement {macroText, Graphemes::count(opener), 3};
    return std::nullopt;
}

Replacement macroInsertion(const QString &macroText, const QString &selected)
{
    const QList<ParsedMacro> macros = MacroParser::parse(macroText);
    if (macros.isEmpty())
        return caretAfter(macroText);
    // Macro ranges count characters, both bounds inclusive.
    const QList<qsizetype> starts = Graphemes::boundaries(macroText);
    const qsizetype characters = starts.size() - 1;
    const auto slice
        = [&](qsizetype first, qsizetype end) { return macroText.sliced(starts[first], starts[end] - starts[first]); };
    const auto startsText = [](const ParsedMacro &macro) { return macro.range.first == 0; };
    const auto endsText = [&](const ParsedMacro &macro) { return macro.range.last == characters - 1; };

    const ParsedMacro &first = macros.first();
    const ParsedMacro &last = macros.last();
    if (macros.size() == 1) {
        if (!startsText(first) || !endsText(first) || selected.isEmpty())
            return caretAfter(macroText);
        if (std::holds_alternative<Macro::Optional>(first.type))
            return caretAfter(macroText + selected + QStringLiteral("{{/optional}}"));
        if (std::holds_alternative<Macro::ConditionalIf>(first.type))
            return caretAfter(macroText + selected + QStringLiteral("{{/if}}"));
        return caretAfter(macroText);
    }
    if (!startsText(first) || !endsText(last))
        return caretAfter(macroText);

    const QString opener = slice(first.range.first, first.range.last + 1);
    if (std::holds_alternative<Macro::Optional>(first.type) && std::holds_alternative<Macro::OptionalEnd>(last.type)
        && isSingleOptionalBlock(macros)) {
        const QString inner = slice(first.range.last + 1, last.range.first);
        if (selected.isEmpty())
            return blockWithoutSelection(macroText, opener, inner).value_or(caretAfter(macroText));
        if (!takesSelection(inner, selected))
            return caretAfter(macroText);
        return caretAfter(opener + selected + slice(last.range.first, characters));
    }
    if (!std::holds_alternative<Macro::ConditionalIf>(first.type)
        || !std::holds_alternative<Macro::ConditionalEnd>(last.type))
        return caretAfter(macroText);
    const ParsedMacro *branch = firstTopLevelBranch(macros);
    if (!branch)
        return caretAfter(macroText);
    const QString thenPart = slice(first.range.last + 1, branch->range.first);
    const QString rest = slice(branch->range.first, characters);
    if (selected.isEmpty())
        return blockWithoutSelection(macroText, opener, thenPart).value_or(caretAfter(macroText));
    if (!takesSelection(thenPart, selected))
        return caretAfter(macroText);
    // The template's else-placeholder goes with the then-placeholder the
    // selection took.
    const bool emptiesElse = thenPart == placeholder && rest == QStringLiteral("{{else}}...{{/if}}");
    return caretAfter(opener + selected + (emptiesElse ? QStringLiteral("{{else}}{{/if}}") : rest));
}

} // namespace

std::optional<EditorTextSelection> editorSelection(const QList<TextPositionRange> &viewSelection, const QString &text)
{
    if (viewSelection.isEmpty())
        return std::nullopt;
    return editorSelection(viewSelection.first().lower, viewSelection.first().upper, text);
}

std::optional<EditorTextSelection> editorSelection(
    qsizetype lowerPosition, qsizetype upperPosition, const QString &text)
{
    if (lowerPosition < 0 || upperPosition < lowerPosition || upperPosition > text.size())
        return std::nullopt;
    const std::shared_ptr<const ClusterBoundaries> clusters = boundariesOf(text);
    const qsizetype lower = clusters->boundaryAtOrBefore(lowerPosition);
    const qsizetype upper = clusters->boundaryAtOrAfter(upperPosition);
    const qsizetype location = clusters->characterAtOrBefore(lower);
    return EditorTextSelection {location, clusters->characterAtOrBefore(upper) - location};
}

TextPositionRange clampedRange(qsizetype location, qsizetype length, const QString &text)
{
    const std::shared_ptr<const ClusterBoundaries> clusters = boundariesOf(text);
    const qsizetype start = std::clamp<qsizetype>(location, 0, clusters->count());
    const qsizetype count = std::clamp<qsizetype>(length, 0, clusters->count() - start);
    return {clusters->positionOf(start), clusters->positionOf(start + count)};
}

QString selectedText(const QString &text, const std::optional<EditorTextSelection> &selection)
{
    if (!selection)
        return {};
    const TextPositionRange range = clampedRange(selection->location, selection->length, text);
    return text.sliced(range.lower, range.upper - range.lower);
}

MacroInsertion insertMacro(
    const QString &macroText, const QString &text, const std::optional<EditorTextSelection> &selection)
{
    const std::shared_ptr<const ClusterBoundaries> clusters = boundariesOf(text);
    const qsizetype location
        = selection ? std::clamp<qsizetype>(selection->location, 0, clusters->count()) : clusters->count();
    const qsizetype length = selection ? std::clamp<qsizetype>(selection->length, 0, clusters->count() - location) : 0;
    const qsizetype start = clusters->positionOf(location);
    const qsizetype end = clusters->positionOf(location + length);

    const Replacement replacement = macroInsertion(macroText, text.sliced(start, end - start));
    QString newText = text.first(start) + replacement.text + text.sliced(end);
    const qsizetype newCount = boundariesOf(newText)->count();
    const qsizetype newLocation = std::min(newCount, std::max<qsizetype>(0, location + replacement.cursorOffset));
    const qsizetype newLength = std::min(std::max<qsizetype>(replacement.selectionLength, 0), newCount - newLocation);
    return {std::move(newText), {newLocation, newLength}};
}

bool showsJavaScriptPreview(ContentType contentType, QStringView content)
{
    return contentType == ContentType::JavaScript && !content.isEmpty();
}

bool showsMacroPreview(ContentType contentType, QStringView content)
{
    return contentType != ContentType::JavaScript && contentType != ContentType::Image && !content.isEmpty();
}

QString javaScriptPreviewSource(const QString &script)
{
    return ScriptContent::runnableProgram(script);
}

bool needsImageLoad(const Snippet &snippet)
{
    return snippet.contentType == ContentType::Image && !snippet.imageData;
}

Snippet removingFilteredApp(const QString &bundleId, Snippet snippet)
{
    snippet.filteredApps.removeIf([&](const AppIdentifier &app) { return app.bundleId == bundleId; });
    return snippet;
}

EffectiveTriggerSettings effectiveTriggerSettings(
    const Snippet &snippet, const SnippetStore &store, const SettingsStore &settings)
{
    return store.effectiveTriggerSettings(
        snippet, settings.settings().defaultTriggerMode, settings.settings().defaultCaseSensitivity);
}

} // namespace SnippetEditorState
