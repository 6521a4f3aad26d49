#include "ui/editor/model/VersionListModel.h"

#include "base/RelativeTime.h"
#include "ui/editor/model/VersionHistoryText.h"

namespace {

// A row shows one line of each text, however many it holds.
QString oneLine(QString text)
{
    return text.replace(u'\n', u' ');
}

} // namespace

void VersionListModel::setVersions(QList<SnippetVersion> versions, const Snippet &current, const QDateTime &now)
{
    beginResetModel();
    m_versions = std::move(versions);
    m_rows.clear();
    m_rows.reserve(m_versions.size());
    for (const SnippetVersion &version : std::as_const(m_versions)) {
        m_rows.append(
            {RelativeTime::describe(version.savedAt, now), oneLine(VersionHistoryText::changeLine(version, current)),
                oneLine(VersionHistoryText::contentPreview(version.content)),
                VersionHistoryText::contentDiffers(version, current)});
    }
    endResetModel();
}

int VersionListModel::rowOf(const QUuid &id) const
{
    const auto found = std::find_if(
        m_versions.cbegin(), m_versions.cend(), [&](const SnippetVersion &version) { return version.id == id; });
    return found == m_versions.cend() ? -1 : int(found - m_versions.cbegin());
}

int VersionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant VersionListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.age;
    case ChangeLineRole:
        return row.changeLine;
    case PreviewRole:
        return row.preview;
    case ContentChangedRole:
        return row.contentChanged;
    case Qt::AccessibleTextRole:
        return VersionHistoryText::rowAccessibleName(row.age, row.contentChanged);
    default:
        return {};
    }
}
