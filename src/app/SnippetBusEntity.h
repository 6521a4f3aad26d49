#pragma once

#include "model/Snippet.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

class SnippetStore;

// What other programs see of one library snippet: a snapshot. An action that
// is handed one looks the snippet up again by its id.
struct SnippetBusEntity
{
    QUuid id;
    QString abbreviation;
    // The snippet's display title.
    QString label;
    QString content;
    // "plainText", "richText", "markdown", "code", "javaScript" or "image".
    QString contentTypeRawValue;
    // The snippet's own flag; its groups are not considered.
    bool isEnabled = true;

    static SnippetBusEntity fromSnippet(const Snippet &snippet);

    bool operator==(const SnippetBusEntity &) const = default;
};

// Turns ids back into entities, searches them and suggests some. Every
// answer waits for the library to finish loading and leaves out snippets in
// Recently Deleted. Main thread.
class SnippetEntityQuery final
{
public:
    static constexpr qsizetype maxMatchingEntities = 50;
    static constexpr qsizetype maxSuggestedEntities = 20;

    explicit SnippetEntityQuery(SnippetStore &store);

    // In library order, each snippet once, whatever the order of the ids.
    QCoro::Task<QList<SnippetBusEntity>> entitiesForIds(QList<QUuid> ids);
    // The first 50 snippets whose texts or tags contain the trimmed text; a
    // blank text matches every snippet.
    QCoro::Task<QList<SnippetBusEntity>> entitiesMatching(QString text);
    // The recently used snippets, else the first 20 of the library.
    QCoro::Task<QList<SnippetBusEntity>> suggestedEntities();

    // The snippets whose texts or tags contain the trimmed query, in library
    // order; a blank query gives every snippet. Expects a loaded library.
    static QList<Snippet> searched(const SnippetStore &store, const QString &query);
    static QList<SnippetBusEntity> entities(const QList<Snippet> &snippets, qsizetype limit);

private:
    SnippetStore &m_store;
};
