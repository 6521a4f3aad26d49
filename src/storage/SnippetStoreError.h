#pragma once

#include <QString>

// A failure the snippet and version stores report through their lastError:
// the error domain and code the views and logs know it by, and the sentence
// a view shows.
struct SnippetStoreError
{
    QString domain;
    int code = 0;
    QString description;

    // The store's own failures.
    static inline const QString storeDomain = QStringLiteral("Verbatix.SnippetStore");
    // The files' failures, passed on with the file layer's sentence.
    static inline const QString filesDomain = QStringLiteral("Verbatix.SnippetStore.Files");

    static SnippetStoreError groupsUnreadable(const QString &detail)
    {
        return {storeDomain, 2, QStringLiteral("Snippets loaded, but groups could not be read: ") + detail};
    }
    static SnippetStoreError duplicateImageMissing(const QString &label)
    {
        return {storeDomain, -1,
            QStringLiteral("Couldn't load the image for ") + label + QStringLiteral(". Duplicate not created.")};
    }
    static SnippetStoreError files(const QString &description) { return {filesDomain, 1, description}; }

    bool operator==(const SnippetStoreError &) const = default;
};
