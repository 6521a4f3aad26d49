#pragma once

#include "storage/SalvagedRecords.h"

#include <QString>

#include <optional>

// A failure the snippet and version stores report through their lastError:
// the error domain and code the views and logs know it by, and the sentence
// a view shows.
struct SnippetStoreError
{
    QString domain;
    int code = 0;
    QString description;
    // A file the load could not read, renamed so that nothing writes over it:
    // where it is now.
    std::optional<QString> setAsidePath = std::nullopt;
    // For such a file read in part: what the load kept of it.
    std::optional<SalvagedRecords> salvaged = std::nullopt;

    // The store's own failures.
    static inline const QString storeDomain = QStringLiteral("Verbatix.SnippetStore");
    // The files' failures, passed on with the file layer's sentence.
    static inline const QString filesDomain = QStringLiteral("Verbatix.SnippetStore.Files");
    static constexpr int groupsUnreadableCode = 2;
    static constexpr int libraryUnreadableCode = 3;

    static SnippetStoreError groupsUnreadable(const QString &detail, std::optional<QString> setAsidePath = {})
    {
        return {storeDomain, groupsUnreadableCode,
            QStringLiteral("Snippets loaded, but groups could not be read: ") + detail, std::move(setAsidePath)};
    }
    // "snippets.json" could not be read at start; the store began a new library.
    static SnippetStoreError libraryUnreadable(const QString &detail, std::optional<QString> setAsidePath = {})
    {
        return {storeDomain, libraryUnreadableCode, detail, std::move(setAsidePath)};
    }
    static SnippetStoreError duplicateImageMissing(const QString &label)
    {
        return {storeDomain, -1,
            QStringLiteral("Couldn't load the image for ") + label + QStringLiteral(". Duplicate not created.")};
    }
    static SnippetStoreError files(const QString &description, std::optional<QString> setAsidePath = {})
    {
        return {filesDomain, 1, description, std::move(setAsidePath)};
    }

    // A file of the library could not be read at start (rather than saved).
    bool isLoadFailure() const
    {
        return domain == storeDomain && (code == groupsUnreadableCode || code == libraryUnreadableCode);
    }

    bool operator==(const SnippetStoreError &) const = default;
};
