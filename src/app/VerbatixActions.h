#pragma once

#include "app/BusActionError.h"
#include "app/SnippetBusEntity.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ExternalExpansion;
class SnippetStore;

// The actions other programs of the user run on the library (the desktop
// bus serves them): expand a snippet, create one, search, and read the
// clipboard history. They show nothing and bring no window forward;
// failures are BusActionErrors with the sentence to show. Each waits
// for the library to load first. Main thread.
class VerbatixActions final
{
public:
    struct Collaborators
    {
        SnippetStore &snippetStore;
        ExternalExpansion &expansion;
        // The clipboard history's texts, newest first, as held in memory.
        std::function<QStringList()> clipboardHistory = [] { return QStringList(); };
        // The clipboard's plain text, read off the main thread; none when it
        // holds no text.
        std::function<QFuture<std::optional<QString>>()> clipboardText
            = [] { return QtFuture::makeReadyFuture(std::optional<QString>()); };
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    static constexpr int minSearchLimit = 1;
    static constexpr int maxSearchLimit = 100;
    static constexpr int clipboardSlots = 50;

    explicit VerbatixActions(Collaborators collaborators);

    // The snippet with the id, else the one the abbreviation names (with
    // typed arguments after it, ";greet<Ann"), evaluated with the clipboard
    // and the selection readable; pasted into the application in front when
    // asked. The text either way.
    QCoro::Task<BusActionResult<QString>> expandSnippet(
        std::optional<QUuid> snippetId, std::optional<QString> abbreviation, bool pasteIntoActiveApp);
    // Adds a plain-text snippet, in the named group (made when missing).
    QCoro::Task<BusActionResult<SnippetBusEntity>> createSnippet(
        QString abbreviation, QString label, QString content, std::optional<QString> groupName);
    // Up to `limit` (held within 1 to 100) snippets whose texts or tags contain the query.
    QCoro::Task<QList<SnippetBusEntity>> searchSnippets(QString query, int limit);
    // The history entry at the slot, 1 being the newest.
    QCoro::Task<BusActionResult<QString>> clipboardHistoryItem(int slot);

    SnippetEntityQuery &entityQuery() { return m_entityQuery; }

private:
    Collaborators m_collaborators;
    SnippetEntityQuery m_entityQuery;
};
