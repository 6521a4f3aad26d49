#pragma once

#include "model/Snippet.h"
#include "model/SnippetGroup.h"

#include <QDateTime>
#include <QUuid>

// Small records for the file-layer tests: only what a case needs differs.
inline Snippet makeSnippet(const QString &abbreviation, const QString &content = QStringLiteral("text"))
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.abbreviation = abbreviation;
    snippet.content = content;
    snippet.createdAt = QDateTime(QDate(2025, 1, 31), QTime(9, 30), Qt::UTC);
    snippet.modifiedAt = snippet.createdAt;
    return snippet;
}

inline Snippet makeImageSnippet(const QString &abbreviation, const QByteArray &bytes)
{
    Snippet snippet = makeSnippet(abbreviation, {});
    snippet.contentType = ContentType::Image;
    snippet.imageData = bytes;
    snippet.imageFileName = QStringLiteral("picture.png");
    return snippet;
}

inline SnippetGroup makeGroup(const QString &name)
{
    SnippetGroup group;
    group.id = QUuid::createUuid();
    group.name = name;
    group.createdAt = QDateTime(QDate(2025, 1, 31), QTime(9, 30), Qt::UTC);
    group.modifiedAt = group.createdAt;
    return group;
}
