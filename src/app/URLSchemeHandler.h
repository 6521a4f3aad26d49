#pragma once

#include "app/ExternalInputLimits.h"
#include "model/Snippet.h"
#include "ui/panels/QuickCreatePrefill.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <variant>

class ExternalExpansion;
class Pasteboard;
class SettingsStore;
class SnippetLookup;
class SnippetStore;

// Answers "verbatix:" links, which any program or web page may open: it
// expands a snippet (only when the user allowed it, and only snippets that
// run no script or model and read neither clipboard nor selection), proposes
// a new snippet in Quick Create, opens Quick Search or the clipboard history,
// or selects a snippet in the main window. A refused link changes nothing
// and is only logged, never with a parameter value or snippet text.
//
// Main thread. Every link reads the settings and the library afresh, after
// they have loaded.
class URLSchemeHandler final
{
public:
    // The windows and panels links open; each does nothing until wired.
    struct Windows
    {
        std::function<void(const QuickCreatePrefill &)> presentQuickCreate = [](const QuickCreatePrefill &) {};
        std::function<void()> presentMainWindow = [] {};
        // Shows the panel and searches for the query.
        std::function<void(const QString &query)> presentQuickSearch = [](const QString &) {};
        std::function<void()> presentClipboardHistory = [] {};
        // The snippet a main window selects as soon as it opens.
        std::function<void(const QUuid &)> setPendingSnippetSelection = [](const QUuid &) {};
    };

    struct Collaborators
    {
        SettingsStore &settingsStore;
        ExternalExpansion &expansion;
        // Where the expand route copies text.
        Pasteboard &pasteboard;
        Windows windows;
    };

    // How one link ended.
    struct RouteOutcome
    {
        enum class Kind {
            Expanded,
            OpenedQuickSearch,
            SelectedSnippet,
            Rejected,
            OpenedQuickCreate,
            OpenedClipboardHistory,
        };

        Kind kind = Kind::Rejected;
        // Expanded and SelectedSnippet.
        QUuid snippetId;
        // Expanded: the text went to the clipboard instead of being pasted.
        bool copiedOnly = false;
        // OpenedQuickSearch: the query; Rejected: the reason.
        QString text;

        static RouteOutcome expanded(const QUuid &id, bool copiedOnly) { return {Kind::Expanded, id, copiedOnly, {}}; }
        static RouteOutcome openedQuickSearch(const QString &query)
        {
            return {Kind::OpenedQuickSearch, {}, false, query};
        }
        static RouteOutcome selectedSnippet(const QUuid &id) { return {Kind::SelectedSnippet, id, false, {}}; }
        static RouteOutcome rejected(const QString &reason) { return {Kind::Rejected, {}, false, reason}; }
        static RouteOutcome openedQuickCreate() { return {Kind::OpenedQuickCreate, {}, false, {}}; }
        static RouteOutcome openedClipboardHistory() { return {Kind::OpenedClipboardHistory, {}, false, {}}; }

        bool operator==(const RouteOutcome &) const = default;
    };

    // A link's query items by lower-cased name; a later item of the same name wins.
    using Parameters = QHash<QString, QString>;

    struct ParsedLink
    {
        // Lower case: the host, or without one the path between its slashes.
        QString route;
        Parameters parameters;
    };

    // The longest parameter value a link may carry, in characters (grapheme clusters).
    static constexpr qsizetype maxParameterLength = ExternalInputLimits::maxTextLength;

    explicit URLSchemeHandler(Collaborators collaborators);

    // Handles each link in a task of its own, in the order given, and
    // returns at once; the tasks may interleave where they wait.
    void handle(const QList<QUrl> &urls);

    // The link's route and parameters, or its refusal: another scheme, or a
    // value over the longest allowed (checked in query order).
    static std::variant<ParsedLink, RouteOutcome> parse(const QUrl &url);

    // Routes one link. Without a store the library is read. Without UI
    // actions no panel is shown and the expand route copies instead of pasting.
    QCoro::Task<RouteOutcome> handle(QUrl url, SnippetStore *snippetStore = nullptr, bool performsUIActions = true);

    QCoro::Task<RouteOutcome> handleExpand(Parameters parameters, SnippetStore *snippetStore, bool performsUIActions);
    QCoro::Task<RouteOutcome> handleNewSnippet(
        Parameters parameters, SnippetStore *snippetStore, bool performsUIActions);
    QCoro::Task<RouteOutcome> handleSelectSnippet(
        Parameters parameters, SnippetStore *snippetStore, bool performsUIActions);

    // Whether the "copy" parameter asks for a copy: absent is no; empty, "1",
    // "true" and "yes" in any letter case are yes; anything else is no.
    static bool isCopyRequested(const std::optional<QString> &value);

    // --- The safety checks between a link and snippet content ---

    // Why a link may not expand the snippet: it, or a snippet it nests
    // (looked up in `snippets`), is a script, runs a script, calls a model or
    // reads the clipboard or the selection. None when it may expand.
    static std::optional<QString> expansionRejectionReason(const Snippet &snippet, const SnippetLookup &snippets);
    // Why content proposed by a link may not be offered for saving: it holds
    // a private-use character, or a macro other than date, time, fill-in,
    // cursor, random and UUID macros, or braces that start no such macro.
    static std::optional<QString> linkContentRejectionReason(const QString &content);
    // Whether the text holds a code point of a private-use area.
    static bool containsPrivateUseCharacters(QStringView text);

private:
    Collaborators m_collaborators;
};
