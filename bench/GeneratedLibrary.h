#pragma once

#include "model/Snippet.h"

#include <QTimeZone>

// A library as users build it: short abbreviations, a label, a paragraph of
// content with a macro or two, a few tags; some snippets grouped, some with
// a hotkey or an application filter, some used recently.
inline QList<Snippet> generatedLibrary(qsizetype count)
{
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0, 0), QTimeZone::utc());
    const QUuid groups[] = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    QList<Snippet> library;
    library.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        Snippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.abbreviation = QStringLiteral(";s%1").arg(i);
        snippet.label = QStringLiteral("Reply template %1 — Grüße").arg(i);
        snippet.content = QStringLiteral("Hello {{input:name}},\n\nThank you for your message of {{date:long}}. "
                                         "We have received your request #%1 and will get back to you within two "
                                         "working days.\n\nBest regards,\n{{clipboard}}")
                              .arg(i);
        snippet.tags = {QStringLiteral("support"), QStringLiteral("email")};
        snippet.createdAt = start.addSecs(i * 60);
        snippet.modifiedAt = snippet.createdAt.addDays(3);
        snippet.useCount = i % 50;
        if (i % 2 == 0)
            snippet.groupId = groups[i % 3];
        if (i % 5 == 0)
            snippet.lastUsedAt = snippet.modifiedAt.addDays(1);
        if (i % 20 == 0)
            snippet.hotkey = SnippetHotkey{quint16(i % 40), 0x120000};
        if (i % 25 == 0) {
            snippet.appFilterMode = AppFilterMode::Whitelist;
            snippet.filteredApps = {AppIdentifier{QStringLiteral("org.gnome.TextEditor.desktop"),
                                                  QStringLiteral("Text Editor"), std::nullopt}};
        }
        library.append(snippet);
    }
    return library;
}
