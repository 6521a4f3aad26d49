#include "transfer/CsvColumns.h"

#include "base/UnicodeText.h"

#include <QSet>

namespace {

enum class Column { Abbreviation, Content, Label, Group, Enabled };

std::optional<Column> columnNamed(const QString &name)
{
    static const QHash<QString, Column> names {
        {QStringLiteral("abbreviation"), Column::Abbreviation},
        {QStringLiteral("abbr"), Column::Abbreviation},
        {QStringLiteral("keyword"), Column::Abbreviation},
        {QStringLiteral("shortcut"), Column::Abbreviation},
        {QStringLiteral("content"), Column::Content},
        {QStringLiteral("snippet"), Column::Content},
        {QStringLiteral("text"), Column::Content},
        {QStringLiteral("phrase"), Column::Content},
        {QStringLiteral("expansion"), Column::Content},
        {QStringLiteral("label"), Column::Label},
        {QStringLiteral("name"), Column::Label},
        {QStringLiteral("description"), Column::Label},
        {QStringLiteral("title"), Column::Label},
        {QStringLiteral("group"), Column::Group},
        {QStringLiteral("category"), Column::Group},
        {QStringLiteral("folder"), Column::Group},
        {QStringLiteral("enabled"), Column::Enabled},
    };
    const auto found = names.constFind(name);
    return found == names.constEnd() ? std::nullopt : std::optional<Column>(*found);
}

} // namespace

QStringList CsvColumns::exportHeader()
{
    return {QStringLiteral("Abbreviation"), QStringLiteral("Label"), QStringLiteral("Content"), QStringLiteral("Group"),
        QStringLiteral("Enabled"), QStringLiteral("Tags")};
}

std::optional<CsvColumns> CsvColumns::fromHeader(const QStringList &row)
{
    CsvColumns columns;
    columns.isOurExport = row == exportHeader();
    QSet<Column> named;
    bool aTextWord = false;
    for (qsizetype index = 0; index < row.size(); ++index) {
        const QString name = UnicodeText::toLower(UnicodeText::trimmedWhitespace(row[index]));
        aTextWord = aTextWord || name == u"abbreviation" || name == u"shortcut" || name == u"phrase";
        const auto column = columnNamed(name);
        // Of two cells naming one column, the first counts.
        if (!column || named.contains(*column))
            continue;
        named.insert(*column);
        switch (*column) {
        case Column::Abbreviation:
            columns.abbreviation = index;
            break;
        case Column::Content:
            columns.content = index;
            break;
        case Column::Label:
            columns.label = index;
            break;
        case Column::Group:
            columns.group = index;
            break;
        case Column::Enabled:
            columns.enabled = index;
            break;
        }
    }
    if (named.size() < 2 && !aTextWord)
        return std::nullopt;
    return columns;
}

std::optional<QString> CsvColumns::cell(const QStringList &row, std::optional<qsizetype> column)
{
    if (!column || *column >= row.size())
        return std::nullopt;
    return row[*column];
}
