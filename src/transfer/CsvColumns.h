#pragma once

#include <QStringList>

#include <optional>

// Which column of a comma-separated snippet file holds what.
struct CsvColumns
{
    qsizetype abbreviation = 0;
    qsizetype content = 1;
    std::optional<qsizetype> label;
    std::optional<qsizetype> group;
    std::optional<qsizetype> enabled;
    // The header is the one our own CSV export writes, so the contents are
    // already in our macro language and need no peer's conversion.
    bool isOurExport = false;

    // The header row of our CSV export.
    static QStringList exportHeader();

    // The columns a header row names, in any order and any letter case:
    // Abbreviation/Abbr/Keyword/Shortcut, Content/Snippet/Text/Phrase/
    // Expansion, Label/Name/Description/Title, Group/Category/Folder and
    // Enabled. A row is a header when it names two of them, or holds
    // "abbreviation", "shortcut" or "phrase" (aText's own header words).
    // Columns it does not name keep their defaults: abbreviation 0, content 1,
    // the others none.
    static std::optional<CsvColumns> fromHeader(const QStringList &row);

    // The cell of an optional column, when the row reaches it.
    static std::optional<QString> cell(const QStringList &row, std::optional<qsizetype> column);
};
